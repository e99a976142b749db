#!/usr/bin/env bash
# Runs the whole account-endpoint and service-client suite and checks its output, which carries
# the program's log, for the passwords the tests use and for Authorization values.
#   log_holds_no_secret.sh <services_ryn_tests>
set -u
out="$(mktemp "${TMPDIR:-/tmp}/ryn-log-XXXXXX")"
trap 'rm -f "$out"' EXIT
"$1" > "$out" 2>&1
status=$?
for secret in 'ryn-Secret-1!' 'fake-application-password' 'settings-Secret-7!' \
    'login-Bench-Secret-1!' 'ryn-Changed-2!' 'ryn-Register-3!' 'Authorization:' 'Basic '; do
    if grep -qF -- "$secret" "$out"; then
        echo "FAIL: the output holds '$secret':"
        grep -F -- "$secret" "$out" | head -5
        exit 1
    fi
done
if [[ $status -ne 0 ]]; then
    # What failed, without the rest of the output (which is the log the check reads).
    echo "FAIL: the suite itself failed ($status):"
    grep -E -A8 '^\[  FAILED  \]|: Failure$|^(ERROR|==[0-9]+==)|Hang report|terminate called' \
        "$out" | head -80
fi
exit $status
