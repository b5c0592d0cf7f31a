# bash completion for brindlemoor-cli                        -*- shell-script -*-
# Options; folders after -o; a number of jobs after -j; .json files and
# folders as PATHs.

_brindlemoor_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -o | --output-dir)
            _filedir -d
            return
            ;;
        -j | --jobs)
            # 0 (one per processor core) and 1 up to the number of cores.
            COMPREPLY=($(compgen -W "$(seq 0 "$(_ncpus)")" -- "$cur"))
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac
    $split && return

    # After "--" every word is a PATH.
    local i only_paths=''
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && only_paths=yes && break
    done

    if [[ -z $only_paths && $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output-dir= -j --jobs= -q --quiet --exact
            -h --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi

    _filedir json
} &&
    complete -F _brindlemoor_cli brindlemoor-cli

# ex: filetype=sh
