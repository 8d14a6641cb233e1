#!/usr/bin/env bash
# Runs one end-to-end test; runs it once more only when the program could not reach the fresh
# X display at all ("could not connect to display"), which is the virtual display's start-up
# failing, not the program's behaviour. Any other failure stands as it is.
#   run_e2e.sh COMMAND [ARG...]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
status=$?
cat "$log"
if [ "$status" -ne 0 ] && grep -q "could not connect to display" "$log"; then
  echo "run_e2e.sh: the program could not reach the virtual display; running the test once more"
  sleep 2
  "$@"
  status=$?
fi
exit "$status"
