#!/usr/bin/env bash
# Canceled and faulted credential sign-ins write their error line and do nothing else: no
# "Login" event, result_text keeps "Try to get Token...". Also: the ID token is never written
# to the log. Usage: auth_failures.sh EXECUTABLE
set -u
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

for mode in cancel fail; do
  data="$work/$mode"
  cat > "$work/$mode.scn" <<SCN
until scene.name == Play within 3
until SocialMnger.result_text.text == "Try to get Token..." within 3
until outside.auth.answered == 1 within 10
frames 30
expect SocialMnger.result_text.text == "Try to get Token..."
expect outside.analytics.events == 0
expect outside.games.tokenReady == true
SCN
  if ! "$exe" --headless --seed 1 --data-dir "$data" --outside auth.mode=$mode --scenario "$work/$mode.scn" >"$work/$mode.out" 2>&1; then
    echo "FAIL auth.mode=$mode: the scenario failed"; cat "$work/$mode.out"; status=1
  fi
  log="$data/spindrel.log"
  if [ "$mode" = cancel ]; then want='\[error\] SignInWithCredentialAsync was canceled\.$'
  else want='\[error\] SignInWithCredentialAsync encountered an error: AuthError \(17499\): An internal error has occurred\.'; fi
  n=$(grep -cE "$want" "$log")
  if [ "$n" != 1 ]; then echo "FAIL auth.mode=$mode: expected one line matching '$want', found $n"; status=1; fi
  others=$(grep -c "SignInWithCredentialAsync\|SignIn Fail\|SignIn Success\|User signed in" "$log")
  if [ "$others" != 1 ]; then echo "FAIL auth.mode=$mode: $others sign-in lines in the log (expected 1)"; status=1; fi
  if [ -s "$data/analytics.jsonl" ]; then echo "FAIL auth.mode=$mode: an analytics event was written"; status=1; fi
done

# The token is a secret: no 64-hex-digit string (its form) in the log or the database.
data="$work/ok"
cat > "$work/ok.scn" <<SCN
until scene.name == Play within 3
until outside.analytics.count.Login == 1 within 10
SCN
"$exe" --headless --seed 1 --data-dir "$data" --scenario "$work/ok.scn" >"$work/ok.out" 2>&1 || { echo "FAIL: sign-in scenario"; status=1; }
if grep -aqE '[0-9a-f]{64}' "$data/spindrel.log" "$data"/prefs.sqlite*; then echo "FAIL: something like the ID token was written"; status=1; fi
line=$(head -1 "$data/analytics.jsonl")
if ! echo "$line" | grep -qE '^\{"event":"Login","time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z"\}$'; then
  echo "FAIL: analytics line '$line'"; status=1
fi
exit $status
