#!/usr/bin/env bash
# clothsim's completion in bash (dist/clothsim.bash), driven as bash drives it: COMP_WORDS split at
# "=" as readline splits them, COMP_CWORD, COMP_LINE and COMP_POINT, then _clothsim, whose COMPREPLY
# is compared with what bash should offer. Once with bash-completion's helpers loaded, as in an
# interactive shell, once without them. The candidates come from the clothsim in CLOTHSIM_DIR.
set -euo pipefail
clothsim_dir=${1:?usage: completion_test.sh CLOTHSIM_DIR COMPLETION_FILE}
completion=${2:?usage: completion_test.sh CLOTHSIM_DIR COMPLETION_FILE}
helpers=/usr/share/bash-completion/bash_completion
[[ -r $helpers ]] || { echo "no $helpers: tools/install-deps installs bash-completion" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
touch state.csv stats.csv
mkdir frames.d

# Runs in a fresh bash: `offered [--plain] EXPECTED WORD...` completes the last WORD (the words as
# readline splits them, "=" a word of its own) and prints what differs from EXPECTED, a list of
# candidates joined by spaces, in any order.
cat >"$tmp/drive.bash" <<'DRIVE'
faults=0
offered() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=
    local word previous=
    for word in "$@"; do
        [[ -n $COMP_LINE && $word != = && $previous != = ]] && COMP_LINE+=" "
        COMP_LINE+=$word
        previous=$word
    done
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _clothsim clothsim "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    local want
    want=$(printf '%s\n' $expected | sort | tr '\n' ' ')
    [[ -z $expected ]] && want=
    [[ ${#COMPREPLY[@]} -eq 0 ]] && got=
    if [[ $got != "$want" ]]; then
        echo "'$COMP_LINE': offered [${got% }], expected [${want% }]"
        faults=1
    fi
}
DRIVE

cases() {
    cat <<'CASES'
scenes="falling_cloth falling_cloth_air tablecloth tablecloth_air tablecloth_air_hires flag flag_hires sphere_drape ground_fold"
methods="symplectic-euler explicit-euler verlet rk4 implicit-euler xpbd"
offered "$scenes" clothsim ""
offered "flag flag_hires" clothsim fla
offered "sphere_drape" clothsim sp
offered "20" clothsim ground_fold --set substeps = 2
offered "--threads" clothsim flag --thr
offered "--set --state --stats --stability --size" clothsim flag --s
offered "windStrength=" clothsim flag --set wind
offered "" clothsim tablecloth --set wind
offered "$methods" clothsim flag --set method =
offered "rk4" clothsim flag --set method = r
offered "implicit-euler" clothsim flag --set = method = i
offered "0.01" clothsim tablecloth --set keyStep = 0.0
offered "keyStep=" clothsim tablecloth_air --keys 3s --set key
offered "state.csv stats.csv" clothsim flag --state st
offered "frames.d" clothsim flag --frames f
offered "500x500" clothsim flag --size ""
offered "" clothsim flag --keys ""
CASES
}

status=0
export PATH="$clothsim_dir:$PATH"
for mode in helpers plain; do
    script=$(cat "$tmp/drive.bash")
    [[ $mode == helpers ]] && script="source $helpers"$'\n'"$script"
    script+=$'\n'"source $completion"$'\n'"$(cases)"$'\n''exit $faults'
    if ! bash --norc --noprofile -c "$script"; then
        echo "with$([[ $mode == plain ]] && echo "out") bash-completion's helpers: the faults above" >&2
        status=1
    fi
done
exit $status
