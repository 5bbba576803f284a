#include "support/binary_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace telvo::test {

namespace fs = std::filesystem;

std::string maskTimings(const std::string& out) {
    std::string masked;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* label : {"Time taken = ", "Time = ", "Total time = "}) {
            const std::string prefix = label;
            if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() && line.back() == 's' &&
                line.find_first_not_of("0123456789.e+-", prefix.size()) == line.size() - 1) {
                line = prefix + "<t>s";
            }
        }
        masked += line + (lines.eof() ? "" : "\n");
    }
    return masked;
}

std::string asDefaultReport(const std::string& growOut) {
    constexpr std::int64_t DEFAULT_N = 63732;
    const std::string nLabel = "N = ";
    const std::string outliersLabel = "maxOutliers = ";
    std::string out;
    std::istringstream lines(growOut);
    std::string line;
    std::int64_t n = DEFAULT_N;
    while (std::getline(lines, line)) {
        if (line.rfind(nLabel, 0) == 0) {
            n = std::stoll(line.substr(nLabel.size()));
            line = nLabel + std::to_string(DEFAULT_N);
        } else if (line.rfind(outliersLabel, 0) == 0) {
            const std::int64_t outliers = std::stoll(line.substr(outliersLabel.size()));
            line = outliersLabel + std::to_string(outliers + DEFAULT_N - n);
        }
        out += line + (lines.eof() ? "" : "\n");
    }
    return out;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BinaryRun::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    dir = fs::temp_directory_path() / ("telvo_e2e_" + std::to_string(getpid()) + "_" + name);
    emptyFolder();
}

void BinaryRun::emptyFolder() {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void BinaryRun::TearDown() {
    // A case may have taken permissions away; give them back so that the folder can go.
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir);
}

void BinaryRun::write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
}

Outcome BinaryRun::run(const std::string& args) { return runCommand("'" TELVO_BINARY "' " + args); }

Outcome BinaryRun::runCommand(const std::string& shellCommand) {
    const std::string command = "cd '" + dir.string() + "' && " + shellCommand;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);
    return {maskTimings(out), WEXITSTATUS(status)};
}

Files BinaryRun::communityFiles() {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_CID_TELVO_") == std::string::npos || !entry.is_regular_file()) continue;
        files[name] = readAll(entry.path());
    }
    return files;
}

Outcome BinaryRun::runBothModes(const std::string& args) {
    const Outcome standard = run(args);
    const Files files = communityFiles();
    for (const auto& [name, text] : files) fs::remove(dir / name);
    const Outcome grown = run("--grow " + args);
    EXPECT_EQ(grown.status, standard.status) << "telvo --grow " << args;
    EXPECT_EQ(asDefaultReport(grown.out), standard.out) << "telvo --grow " << args;
    EXPECT_EQ(communityFiles(), files) << "telvo --grow " << args;
    return standard;
}

namespace {

// Forks and executes telvo in the folder with its standard output on outFd (and its standard
// error on errFd unless that is -1). Everything the child needs is prepared before the fork.
pid_t spawn(const fs::path& dir, const std::vector<std::string>& args, int outFd,
            rlim_t fileSizeLimit, int errFd = -1) {
    std::vector<std::string> words = {TELVO_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string folder = dir.string();
    const rlimit limit = {fileSizeLimit, fileSizeLimit};
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.c_str()) != 0 || dup2(outFd, 1) < 0) _exit(127);
    if (errFd >= 0 && dup2(errFd, 2) < 0) _exit(127);
    if (fileSizeLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

Outcome BinaryRun::runLimited(const std::vector<std::string>& args, std::uint64_t fileSizeLimit) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
    const pid_t pid = spawn(dir, args, fds[1], static_cast<rlim_t>(fileSizeLimit));
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {maskTimings(out), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

int BinaryRun::runToFiles(const std::vector<std::string>& args, const std::string& outName,
                          const std::string& errName, std::uint64_t fileSizeLimit) {
    const int out = open((dir / outName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open((dir / errName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) ADD_FAILURE() << "cannot open " << outName << " or " << errName;
    const pid_t pid = spawn(dir, args, out, static_cast<rlim_t>(fileSizeLimit), err);
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t BinaryRun::start(const std::vector<std::string>& args) {
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(dir, args, devNull, RLIM_INFINITY);
    close(devNull);
    return pid;
}

}  // namespace telvo::test
