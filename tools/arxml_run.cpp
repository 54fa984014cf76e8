/*
 * Locates the converter program and runs it as a child process on a copy of the user's ARXML file.
 * Copy, error output and results share one temporary folder, which the returned result keeps
 * alive. Each failing step returns early with its reason in the result's error text, and the DBC
 * files are collected only after the child has ended with code 0.
 */
#include "arxml_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "brenox/db/database_import.h"

extern char** environ;

namespace brenox::tool {

namespace fs = std::filesystem;

// Places are appended to `looked`, so the caller should pass it empty.
fs::path findArxmlConverter(std::string& looked) {
    // A variable that is set decides alone: if it names no regular file, the search ends there and
    // does not fall back to another converter. An empty value counts as unset.
    if (const char* env = std::getenv("BRENOX_ARXML_CONVERTER"); env && *env) {
        if (fs::is_regular_file(env)) return env;
        looked = env;
        return {};
    }
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = self.parent_path();
    for (const fs::path& p : {dir / "convert_linux", dir / ".." / "share" / "brenox" / "convert_linux"}) {
        if (fs::is_regular_file(p, ec)) return p;
        looked += (looked.empty() ? "" : ", ") + p.lexically_normal().string();
    }
    return {};
}

namespace {

// The last part of the converter's standard error: a damaged file can make a long message.
std::string messageOf(const fs::path& errFile) {
    std::ifstream in(errFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    constexpr std::size_t kMax = 600;
    // Of 1000 bytes the last 600 are kept, behind "...".
    if (text.size() > kMax) text = "..." + text.substr(text.size() - kMax);
    return text;
}

// mkdtemp fills in the X's in place. If it fails, path stays empty, which the caller tests and the
// destructor takes as nothing to remove.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "brenox-arxml-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

ConverterRun runArxmlConverter(const fs::path& program, const fs::path& arxml) {
    ConverterRun run;
    auto folder = std::make_shared<TempDir>();
    run.folder = folder;
    const TempDir& work = *folder;
    if (work.path.empty()) {
        run.error = "cannot create a temporary folder";
        return run;
    }
    std::error_code ec;
    const fs::path source = work.path / arxml.filename();
    if (!fs::copy_file(arxml, source, ec)) {
        run.error = "cannot read " + arxml.string() + ": " + ec.message();
        return run;
    }
    const fs::path errFile = work.path / "converter.err";
    std::vector<std::string> args{program.string()};
    for (auto& a : db::converterArguments(source, db::arxmlTargetPath(source))) args.push_back(a);
    // These pointers lead into the strings of args, so args must not grow or change from here
    // until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A file, unlike a pipe, cannot fill up and block the child while this process merely waits
    // for it.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so the text is made from that and not from errno.
    if (spawned != 0) {
        run.error = "cannot start " + program.string() + ": " + std::strerror(spawned) +
                    " (it needs /usr/bin/python3)";
        return run;
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry, status would be read before the child
    // had ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = messageOf(errFile);
        // The user named the file, not our private copy of it.
        const std::string copy = source.string(), named = arxml.string();
        // The search resumes behind the inserted name, so a name that itself contains the copy's
        // path cannot loop forever.
        for (auto at = run.error.find(copy); at != std::string::npos;
             at = run.error.find(copy, at + named.size()))
            run.error.replace(at, copy.size(), named);
        if (run.error.empty())
            run.error = WIFEXITED(status)
                            ? "the converter ended with code " + std::to_string(WEXITSTATUS(status))
                            : "the converter was stopped by a signal";
        return run;
    }
    run.dbcs = db::collectConvertedDbcs(source);
    // Ending with code 0 is not enough: no DBC file also counts as a failure.
    if (run.dbcs.empty()) run.error = "the converter wrote no DBC file";
    return run;
}

}  // namespace brenox::tool
