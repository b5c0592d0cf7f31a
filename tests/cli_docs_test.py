#!/usr/bin/env python3
"""Checks that everything that describes brindlemoor-cli's options agrees with
its --help: the manual page made from it, the other manual page, the zsh
completion (the bash completion is checked by completion_test.sh) and the
README. Every command line shown in them may use only options that --help
names.

    cli_docs_test.py <brindlemoor-cli> <folder of the built pages> <project folder>
"""
import pathlib
import re
import shutil
import subprocess
import sys

OPTION = re.compile(r"^ +(-[a-z], )?(--[a-z][a-z-]*)", re.M)
STOP_WORDS = {"|", ">", "<", "#", ";", "&&", "||"}
failures = []


def fail(message):
    failures.append(message)
    print("FAILED: " + message, file=sys.stderr)


def help_of(cli):
    text = subprocess.run([cli, "--help"], check=True, capture_output=True, text=True).stdout
    usage = []
    for line in text.splitlines():
        match = re.match(r"^(Usage:|  or:) +(brindlemoor-cli .*)$", line)
        if match:
            usage.append(match.group(2))
    options = set()
    for short, long in OPTION.findall(text.split("\nOptions:\n", 1)[1]):
        options.add(long)
        if short:
            options.add(short.rstrip(", "))
    exit_codes = re.findall(r"^  (\d)  ", text.split("\nExit status:\n", 1)[1], re.M)
    return usage, options, exit_codes


def plain(roff):
    """The text of a roff page without font changes and escapes."""
    text = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", roff)
    text = text.replace("\\-", "-").replace("\\,", "").replace("\\/", "").replace("\\ ", " ")
    return re.sub(r"^\.(B|I|BR|RB|IR|RI|IP|TP|PP|SH|SS)\b ?", "", text, flags=re.M)


def sections(roff):
    found = {}
    name = None
    for line in roff.splitlines():
        match = re.match(r'^\.SH "?([^"]*)"?$', line)
        if match:
            name = match.group(1)
            found[name] = ""
        elif name:
            found[name] += line + "\n"
    return found


def check_command_lines(where, text, options):
    """Every option on a shown brindlemoor-cli command line is one of --help's."""
    for line in text.splitlines():
        for match in re.finditer(r"(^|[\s`(])brindlemoor-cli(?=\s)", line):
            for word in line[match.end():].split():
                if word in STOP_WORDS or word.startswith("#"):
                    break
                option = word.strip("`'\"(),.;:")
                if option.startswith("-") and option != "-":
                    name = option.split("=", 1)[0]
                    if name not in options and name[:2] not in options:
                        fail("%s shows an option --help does not name: %s in %r"
                             % (where, option, line))
                if word.endswith("`"):  # the end of a command in running text
                    break


def main():
    cli, pages, project = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    usage, options, exit_codes = help_of(cli)
    if not usage or not options or not exit_codes:
        fail("--help shows no usage, options or exit status")
        return

    # The page made from --help: the same synopsis, options and exit codes.
    page = (pages / "brindlemoor-cli.1").read_text()
    parts = sections(page)
    synopsis = [" ".join(line.split()) for line in
                plain(parts.get("SYNOPSIS", "")).replace("\n.br\n", "\n|\n").split("\n|\n")]
    synopsis = [s.replace("[ ", "[").replace(" ]", "]") for s in synopsis if s]
    if synopsis != usage:
        fail("the page's synopsis %r is not --help's usage %r" % (synopsis, usage))
    page_options = set()
    for entry in re.findall(r"^\.TP\n(.*)$", parts.get("OPTIONS", ""), re.M):
        page_options.update(re.findall(r"--?[a-z][a-z-]*", plain(entry)))
    if page_options != options:
        fail("the page's options %s are not --help's %s" % (sorted(page_options), sorted(options)))
    page_codes = re.findall(r"^\.TP\n(\d)$", parts.get("EXIT STATUS", ""), re.M)
    if page_codes != exit_codes:
        fail("the page's exit codes %s are not --help's %s" % (page_codes, exit_codes))
    for name in ("THE TWO CONVERSIONS", "FILES", "EXAMPLES"):
        if name not in parts:
            fail("the page has no section %s" % name)

    for name in ("brindlemoor-cli.1", "brindlemoor.1"):
        if (pages / name).exists():
            check_command_lines(name, plain((pages / name).read_text()), options)

    # The zsh completion parses, and offers exactly --help's options.
    zsh_file = project / "completion" / "_brindlemoor-cli"
    if shutil.which("zsh"):
        parsed = subprocess.run(["zsh", "-n", str(zsh_file)], capture_output=True, text=True)
        if parsed.returncode != 0:
            fail("zsh cannot parse %s: %s" % (zsh_file, parsed.stderr.strip()))
    zsh = zsh_file.read_text()
    # An option of a spec: "-o+," "--output-dir=}" "--exact[" (not the
    # exclusion lists "(-o --output-dir)", nor the arguments of _files).
    zsh_options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)[+=]?(?=[\[},])", zsh))
    if zsh_options != options:
        fail("the zsh completion offers %s, --help names %s" % (sorted(zsh_options), sorted(options)))

    # The README shows --help's usage lines and only options it names.
    readme = (project / "README.md").read_text()
    blocks = re.findall(r"```\n(brindlemoor-cli \[.*?)```", readme, re.S)
    if not blocks or blocks[0].splitlines() != usage:
        fail("the README's usage block %r is not --help's usage %r" % (blocks[:1], usage))
    check_command_lines("README.md", readme, options)


main()
if failures:
    sys.exit(1)
print("--help, the manual pages, the zsh completion and the README agree")
