// brenox-sign: signs box firmware images for the over-the-air update, and installers for the
// application update. Arguments follow the firmware signing convention the application uses:
//   brenox-sign sign_data --version 1|2 --keyfile KEY.pem --output OUT.bin INPUT.bin
// Other commands (project set-up):
//   brenox-sign sign_detached --keyfile KEY.pem --output OUT.sig INPUT
//   brenox-sign genkey [--ed25519] --output KEY.pem      (P-256 unless --ed25519)
//   brenox-sign pubkey --keyfile KEY.pem --output PUB.pem

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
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

// A signed image records its length in 32 bits; nothing longer is read at all.
constexpr std::uint64_t kMaxInput = 0xFFFFFFFFu;
// A PEM key is a few hundred bytes.
constexpr std::uint64_t kMaxKey = 1 << 20;

// Reads a regular file whole, after checking its size, so that a folder, a device or a huge
// file is refused before anything is read. Empty `error` on success.
std::string readFile(const std::string& path, std::uint64_t maxBytes,
                     std::vector<std::uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "cannot read " + path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes)
        return path + " is too large (" + std::to_string(size) + " bytes, at most " +
               std::to_string(maxBytes) + ")";
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "cannot read " + path + ": " + std::strerror(errno);
        if (n == 0) break;  // shrank while read
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return {};
}

// Written to a fresh temporary file beside the target and renamed over it, so a failed run
// never leaves a half file. A symbolic link or a folder at the target is refused rather than
// replaced or followed. Empty `error` on success.
std::string writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      bool secret) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return path + " is a symbolic link: not replaced";
        if (!S_ISREG(st.st_mode)) return path + " exists and is not a regular file";
    }
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());  // 0600, created anew (O_EXCL)
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    auto failed = [&](const char* what) {
        const std::string why = std::string(what) + " " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return why;
    };
    if (!secret) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0) return failed("cannot write");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed("cannot write");
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return failed("cannot write");
    if (::close(fd) != 0) {
        const std::string why = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return why;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return why;
    }
    return {};
}

int fail(const std::string& why) {
    std::cerr << "brenox-sign: " << why << "\n";
    return 1;
}

}  // namespace

static int run(int argc, char** argv) {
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
        if (pem.empty()) return fail("could not make the key");
        if (auto e = writeFile(opts["--output"], {pem.begin(), pem.end()}, true); !e.empty())
            return fail(e);
        return 0;
    }
    if (!opts.count("--keyfile")) return std::cerr << kHelp, 2;
    std::vector<std::uint8_t> key;
    if (auto e = readFile(opts["--keyfile"], kMaxKey, key); !e.empty())
        return fail("key file: " + e);
    const std::string keyPem(key.begin(), key.end());
    if (command == "pubkey") {
        if (!need({"--output"}, 0)) return std::cerr << kHelp, 2;
        std::string pub = publicKeyPemOf(keyPem);
        if (pub.empty()) return fail("the key file holds no readable private key");
        if (auto e = writeFile(opts["--output"], {pub.begin(), pub.end()}, false); !e.empty())
            return fail(e);
        return 0;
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
    if (!detached && opts["--version"] != "1" && opts["--version"] != "2")
        return fail("--version must be 1 or 2");
    std::vector<std::uint8_t> input;
    if (auto e = readFile(inputs[0], kMaxInput, input); !e.empty()) return fail(e);
    const SignOutcome r = detached ? signDetached(input, keyPem)
                                   : signFirmware(input, keyPem, opts["--version"] == "1" ? 1 : 2);
    if (!r.ok) return fail(r.error);
    if (auto e = writeFile(opts["--output"], r.bytes, false); !e.empty()) return fail(e);
    return 0;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
