# Writes one gzipped manual page; run with cmake -P.
#
#   -DHELP2MAN=<help2man> -DPROGRAM=<executable> -DINCLUDES=<a.h2m;b.h2m>
#       the page of a program, made by help2man from its --help and --version
#   -DTEMPLATE=<page.1.in> -DCONVERSIONS=<conversions.h2m> -DPROJECT_VERSION=<v>
#       a page written by hand, with the shared section put in for @CONVERSIONS@
#   -DOUTPUT=<page.1.gz>
#
# The date on the page honours SOURCE_DATE_EPOCH, so a package build can be
# repeated byte for byte.
cmake_minimum_required(VERSION 3.25)
get_filename_component(name "${OUTPUT}" NAME_WLE)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(page "${folder}/${name}")

if(HELP2MAN)
  set(include_args)
  foreach(include IN LISTS INCLUDES)
    list(APPEND include_args --include=${include})
  endforeach()
  execute_process(
    COMMAND ${HELP2MAN} --no-info --section=1 "--manual=User Commands"
            "--name=convert JSON files into YAML files" ${include_args}
            --output=${page} ${PROGRAM}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "help2man failed on ${PROGRAM}")
  endif()
  # --help ends with an "Exit status:" list; it is a section of its own on
  # the page.
  file(READ "${page}" text)
  string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" text "${text}")
  file(WRITE "${page}" "${text}")
else()
  file(READ "${CONVERSIONS}" shared)
  # The help2man form "[SECTION NAME]" becomes a section heading.
  string(REGEX REPLACE "(^|\n)\\[([^]\n]*)\\]\n" "\\1.SH \"\\2\"\n" CONVERSIONS "${shared}")
  string(STRIP "${CONVERSIONS}" CONVERSIONS)
  string(TIMESTAMP MAN_DATE "%B %Y" UTC)
  configure_file("${TEMPLATE}" "${page}" @ONLY)
endif()

# -n leaves the name and time out of the archive: the same page gives the
# same bytes.
execute_process(COMMAND gzip -9n --force --keep "${page}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${page}")
endif()
