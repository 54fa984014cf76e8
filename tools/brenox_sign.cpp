// brenox-sign: signs box firmware images for the over-the-air update, and installers for the
// application update. Arguments follow the firmware signing convention the application uses:
//   brenox-sign sign_data --version 1|2 --keyfile KEY.pem --output OUT.bin INPUT.bin
// Other commands (project set-up):
//   brenox-sign sign_detached --keyfile KEY.pem --output OUT.sig INPUT
//   brenox-sign genkey [--ed25519] --output KEY.pem      (P-256 unless --ed25519)
//   brenox-sign pubkey --keyfile KEY.pem --output PUB.pem

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "brenox/maint/firmware_signature.h"

namespace {

constexpr const char* kHelp = R"(usage:
  brenox-sign sign_data --version 1|2 --keyfile KEY.pem --output OUT.bin INPUT.bin
  brenox-sign sign_detached --keyfile KEY.pem --output OUT.sig INPUT
  brenox-sign genkey [--ed25519] --output KEY.pem
  brenox-sign pubkey --keyfile KEY.pem --output PUB.pem

KEY.pem is a PEM private key on P-256 (ECDSA, SHA-256) or Ed25519.

Signed image layout (sign_data), everything found from the end of the file:
  image (n bytes) | signature (s bytes) | footer (16 bytes)
  footer: "BRXSIGN1" (8 bytes) | scheme (1: ECDSA P-256 DER, 2: Ed25519)
          | signing version (1 byte, from --version) | s (16-bit little-endian)
          | n (32-bit little-endian)
The signature covers the image followed by the scheme byte and the version byte.

A detached signature (sign_detached) is the bare signature over the whole input.
Exit status: 0 done, 1 failed (the reason on standard error), 2 usage.
)";

bool readFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Written under a temporary name and renamed, so a failed run never leaves a half file.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool secret) {
    const std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        if (secret) ::chmod(tmp.c_str(), 0600);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

int fail(const std::string& why) {
    std::cerr << "brenox-sign: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brenox::maint;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    std::map<std::string, std::string> opts;
    std::vector<std::string> inputs;
    bool ed25519 = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--ed25519") {
            ed25519 = true;
        } else if (a == "--version" || a == "--keyfile" || a == "--output") {
            if (i + 1 >= args.size()) {
                std::cerr << kHelp;
                return 2;
            }
            opts[a] = args[++i];
        } else {
            inputs.push_back(a);
        }
    }
    auto need = [&](std::initializer_list<const char*> names, std::size_t nInputs) {
        for (auto* n : names)
            if (!opts.count(n)) return false;
        return inputs.size() == nInputs;
    };

    if (command == "genkey") {
        if (!need({"--output"}, 0)) return std::cerr << kHelp, 2;
        std::string pem =
            generatePrivateKeyPem(ed25519 ? SignatureScheme::Ed25519 : SignatureScheme::EcdsaP256);
        if (pem.empty() || !writeFile(opts["--output"], {pem.begin(), pem.end()}, true))
            return fail("could not write the key");
        return 0;
    }
    std::vector<std::uint8_t> key;
    if (!opts.count("--keyfile") || !readFile(opts["--keyfile"], key)) {
        if (!opts.count("--keyfile")) return std::cerr << kHelp, 2;
        return fail("cannot read the key file");
    }
    const std::string keyPem(key.begin(), key.end());
    if (command == "pubkey") {
        if (!need({"--output"}, 0)) return std::cerr << kHelp, 2;
        std::string pub = publicKeyPemOf(keyPem);
        if (pub.empty()) return fail("the key file holds no readable private key");
        return writeFile(opts["--output"], {pub.begin(), pub.end()}, false) ? 0
                                                                            : fail("cannot write");
    }
    if (command != "sign_data" && command != "sign_detached") {
        std::cerr << kHelp;
        return 2;
    }
    const bool detached = command == "sign_detached";
    if (!need(detached ? std::initializer_list<const char*>{"--output"}
                       : std::initializer_list<const char*>{"--version", "--output"},
              1)) {
        std::cerr << kHelp;
        return 2;
    }
    std::vector<std::uint8_t> input;
    if (!readFile(inputs[0], input)) return fail("cannot read " + inputs[0]);
    SignOutcome r;
    if (detached) {
        r = signDetached(input, keyPem);
    } else {
        const std::string& v = opts["--version"];
        if (v != "1" && v != "2") return fail("--version must be 1 or 2");
        r = signFirmware(input, keyPem, v == "1" ? 1 : 2);
    }
    if (!r.ok) return fail(r.error);
    if (!writeFile(opts["--output"], r.bytes, false)) return fail("cannot write " + opts["--output"]);
    return 0;
}
