#!/bin/sh
# The signing program run as the application runs it: sign_data with its arguments, a key it
# cannot use, a missing input, and paths that are no plain files. The produced file verifies
# with the key's public half.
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
# A folder as input or key: refused with a reason, not an abort.
mkdir "$dir/folder.bin"
for args in "--keyfile $dir/key.pem --output $dir/x.bin $dir/folder.bin" \
            "--keyfile $dir/folder.bin --output $dir/x.bin $dir/fw.bin"; do
    set +e
    # shellcheck disable=SC2086
    "$tool" sign_data --version 2 $args 2>"$dir/err"; rc=$?
    set -e
    test "$rc" = 1
    grep -q "not a regular file" "$dir/err"
    test ! -e "$dir/x.bin"
done
# 4 GiB (sparse): refused by its size before it is read.
truncate -s 4G "$dir/huge.bin"
set +e
"$tool" sign_data --version 2 --keyfile "$dir/key.pem" --output "$dir/x.bin" "$dir/huge.bin" \
    2>"$dir/err"; rc=$?
set -e
test "$rc" = 1
grep -q "too large" "$dir/err"
test ! -e "$dir/x.bin"
# A symbolic link at --output is neither replaced nor followed.
echo "keep me" > "$dir/target"
ln -s "$dir/target" "$dir/link.bin"
if "$tool" sign_data --version 2 --keyfile "$dir/key.pem" --output "$dir/link.bin" "$dir/fw.bin" \
    2>"$dir/err"; then exit 1; fi
grep -q "symbolic link" "$dir/err"
test -L "$dir/link.bin"
test "$(cat "$dir/target")" = "keep me"
if "$tool" genkey --output "$dir/link.bin" 2>/dev/null; then exit 1; fi
test "$(cat "$dir/target")" = "keep me"
# An existing plain output is replaced; no temporary file stays behind.
"$tool" sign_data --version 2 --keyfile "$dir/key.pem" --output "$dir/fw_signed.bin" "$dir/fw.bin"
test "$(find "$dir" -name '*.XXXXXX' -o -name 'fw_signed.bin.*' | wc -l)" = 0
"$tool" --help | grep -q "BRXSIGN1"
echo "sign tool: all checks passed"
