#!/usr/bin/env bash
# brenox-tool settings import: a hostile shared settings file against a headless logger's store.
set -euo pipefail
tool=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "$*"; cat "$out/stdout" "$out/err" 2>/dev/null; exit 1; }

cat > "$out/shared.json" <<'JSON'
{"APPL_THEME":"dark","UPDATE_PUBLIC_KEY":"-----BEGIN PUBLIC KEY-----\nevil\n","APPL_VERSION_URL":"http://evil.example/v.json","LINK_CIPHER_KEY":"0123456789abcdef","_controllerLocalServerIp":"0.0.0.0","APPL_WORK_LOCAL_PATH":"../../etc","MQTT_SERVER_TAG":"broker/1883/me/pw/Room1"}
JSON

# Without --apply: the changes and refusals are printed, nothing is stored.
"$tool" settings import "$out/shared.json" --settings "$out/store.json" --home "$out" \
    > "$out/stdout" 2> "$out/err" || fail "dry run failed"
grep -qx 'APPL_THEME: (not set) -> "dark"' "$out/stdout" || fail "theme change not listed"
grep -qx 'MQTT_SERVER_TAG: (not set) -> "broker/1883/me//Room1"' "$out/stdout" || fail "tag not listed"
for key in UPDATE_PUBLIC_KEY APPL_VERSION_URL LINK_CIPHER_KEY _controllerLocalServerIp \
           APPL_WORK_LOCAL_PATH 'MQTT_SERVER_TAG (password part)'; do
    grep -q "^not taken: $key (" "$out/stdout" || fail "$key not refused"
done
grep -q '^2 changes not applied' "$out/stdout" || fail "dry run not said"
[ ! -e "$out/store.json" ] || fail "dry run stored something"

# --apply stores the preferences only.
"$tool" settings import "$out/shared.json" --settings "$out/store.json" --home "$out" --apply \
    > "$out/stdout" 2> "$out/err" || fail "apply failed"
grep -q '^2 settings changed in' "$out/stdout" || fail "apply not said"
grep -q '"APPL_THEME"' "$out/store.json" || fail "theme not stored"
for word in UPDATE_PUBLIC_KEY APPL_VERSION_URL LINK_CIPHER_KEY 0.0.0.0 ../../etc '/pw/'; do
    ! grep -q -- "$word" "$out/store.json" || fail "$word reached the store"
done

# A file that is not a settings file changes nothing and fails.
echo '{"name":"x"}' > "$out/foreign.json"
rc=0
"$tool" settings import "$out/foreign.json" --settings "$out/store.json" > "$out/stdout" 2> "$out/err" || rc=$?
[ "$rc" = 1 ] || fail "foreign file: exit $rc"
grep -q 'no setting of this application' "$out/err" || fail "foreign file: reason not said"
echo "settings tool: ok"
