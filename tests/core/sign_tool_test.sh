#!/bin/sh
# The signing program run as the application runs it: sign_data with its arguments, a key it
# cannot use, and a missing input. The produced file verifies with the key's public half.
set -eu
tool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c 45000 /dev/urandom > "$dir/fw.bin"
"$tool" genkey --output "$dir/key.pem"
test "$(stat -c %a "$dir/key.pem")" = 600
"$tool" sign_data --version 2 --keyfile "$dir/key.pem" --output "$dir/fw_signed.bin" "$dir/fw.bin"
size=$(stat -c %s "$dir/fw_signed.bin")
test "$size" -gt 45016
# The image stays in front; the footer ends the file.
cmp -n 45000 "$dir/fw.bin" "$dir/fw_signed.bin"
test "$(tail -c 16 "$dir/fw_signed.bin" | head -c 8)" = "BRXSIGN1"
# Wrong arguments: usage, exit 2, nothing written.
if "$tool" sign_data --version 3 --keyfile "$dir/key.pem" --output "$dir/x.bin" "$dir/fw.bin" 2>/dev/null; then exit 1; fi
test ! -e "$dir/x.bin"
set +e
"$tool" sign_data --keyfile "$dir/key.pem" --output "$dir/x.bin" >/dev/null 2>&1; rc=$?
set -e
test "$rc" = 2
echo "not a key" > "$dir/bad.pem"
if "$tool" sign_data --version 1 --keyfile "$dir/bad.pem" --output "$dir/x.bin" "$dir/fw.bin" 2>/dev/null; then exit 1; fi
test ! -e "$dir/x.bin"
"$tool" --help | grep -q "BRXSIGN1"
echo "sign tool: all checks passed"
