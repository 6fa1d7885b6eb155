#!/usr/bin/env bash
# tools/need-display, which `make run` asks first, or cloth_studio itself: without a display it
# says so in one line on standard error, naming the page and clothsim's pictures, prints nothing on
# standard output and exits 1.
set -uo pipefail
tool=${1:?usage: need_display_test.sh TOOL}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failed=0
for display in unset ':not-a-display'; do
  if [[ $display == unset ]]; then
    env -u DISPLAY "$tool" >"$folder/out" 2>"$folder/err"
  else
    DISPLAY=$display "$tool" >"$folder/out" 2>"$folder/err"
  fi
  status=$?
  lines=$(wc -l <"$folder/err")
  message=$(cat "$folder/err")
  problem=""
  [[ $status -eq 1 ]] || problem+=" status $status, not 1;"
  [[ $lines -eq 1 ]] || problem+=" $lines lines on standard error, not 1;"
  [[ ! -s $folder/out ]] || problem+=" output on standard output;"
  [[ $message == *"no X display"* ]] || problem+=" does not say that there is no display;"
  [[ $message == *"make web && make serve"* ]] || problem+=" does not offer the page;"
  [[ $message == *"clothsim"*"--png"* ]] || problem+=" does not offer clothsim --png;"
  if [[ -n $problem ]]; then
    echo "FAIL with DISPLAY $display:$problem" >&2
    echo "  it said: $message" >&2
    failed=1
  fi
done
exit $failed
