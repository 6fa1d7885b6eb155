# bash completion for clothsim. The candidates come from clothsim itself (clothsim --complete), so
# they follow its scenes, options and parameters: the scenes, the options, the parameters of --set
# with hints for their values (the methods' names for method=), and file names where a FILE goes.

_clothsim() {
    local cur words cword
    if declare -F _init_completion >/dev/null; then
        # NAME=VALUE stays one word, as clothsim reads it.
        _init_completion -n = || return
    else
        # Without bash-completion: the words up to the one being typed, each "=" (a word of its own
        # to bash) joined with its neighbours.
        words=()
        local word joined=0
        for word in "${COMP_WORDS[@]:0:COMP_CWORD+1}"; do
            if [[ $word == = && ${#words[@]} -gt 0 ]]; then
                words[-1]+==
                joined=1
            elif ((joined)); then
                words[-1]+=$word
                joined=0
            else
                words+=("$word")
            fi
        done
        cword=$((${#words[@]} - 1))
        cur=${words[cword]}
    fi

    local IFS=$'\n'
    local -a candidates
    candidates=($("${words[0]}" --complete "${words[@]:1:cword}" 2>/dev/null)) || return

    # The part of the word that bash replaces starts after the last "=" (it splits words there).
    local replaced=$cur
    [[ $COMP_WORDBREAKS == *=* ]] && replaced=${cur##*=}
    if [[ ${#candidates[@]} -eq 1 && ${candidates[0]} == @file ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$replaced"))
        return
    fi
    if [[ ${#candidates[@]} -eq 1 && ${candidates[0]} == @directory ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$replaced"))
        return
    fi
    if [[ $replaced != "$cur" ]]; then
        local kept=${cur%"$replaced"}
        candidates=("${candidates[@]#"$kept"}")
    fi
    COMPREPLY=("${candidates[@]}")
    # NAME= and --set= wait for their value.
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
    fi
} && complete -F _clothsim clothsim
