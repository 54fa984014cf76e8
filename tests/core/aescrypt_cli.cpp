// Drives the library side of the AES Crypt interoperability check:
//   aescrypt_cli enc|dec IN OUT PASSWORD
// Exit 0 on success; on failure the reason is printed and the exit code is 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "brenox/crypto/aescrypt.h"
#include "brenox/util/atomic_file.h"

int main(int argc, char** argv) {
    using namespace brenox;
    if (argc != 5) {
        std::fprintf(stderr, "usage: aescrypt_cli enc|dec IN OUT PASSWORD\n");
        return 2;
    }
    std::string in;
    if (!util::readWholeFile(argv[2], in)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(in.data()),
                                        in.size());
    crypto::AesCryptResult r = std::strcmp(argv[1], "enc") == 0
                                   ? crypto::aesCryptEncrypt(bytes, argv[4])
                                   : crypto::aesCryptDecrypt(bytes, argv[4]);
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", std::string(crypto::aesCryptStatusText(r.status)).c_str());
        return 1;
    }
    std::string err = util::writeFileAtomically(argv[3], std::span<const unsigned char>(r.data));
    if (!err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}
