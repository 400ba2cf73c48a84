/*
 * Launches the engine as a child process and controls its life for the tests. Both ways in go
 * through spawn, which forks and executes the binary: start keeps the child in pid_ and polls
 * until it serves, while run_to_exit waits for a child of its own and leaves pid_ alone. stop
 * kills and reaps the child in pid_, and the destructor calls it before it deletes the folder that
 * child works in.
 */
#include "engine_process_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace hub_test {

EngineProcess::EngineProcess() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/korvel-engine-test-XXXXXX";
  dir_ = ::mkdtemp(pattern);
}

EngineProcess::~EngineProcess() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::map<std::string, std::string> EngineProcess::default_env() const {
  return {{"BRAIN_TOKEN", kToken},
          {"SOCKET_PATH", socket_path().string()},
          {"KORVEL_ENGINE_DB", (dir_ / "db" / "engine.sqlite").string()},
          {"TMPDIR", dir_.string()}};
}

pid_t EngineProcess::spawn(const std::map<std::string, std::string>& env, int stderr_fd) {
  std::vector<std::string> entries;
  if (const char* path = std::getenv("PATH")) entries.push_back(std::string("PATH=") + path);
  for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of entries, so nothing may be added to entries after this loop.
  // All of it is built before the fork, which leaves the child little to do before execve.
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string binary = KORVEL_BINARY_DIR "/bin/korvel-hub-engine";
  const std::string cwd = dir_.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (descriptor_limit_) {
      struct rlimit limit {};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = *descriptor_limit_;
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (stderr_fd >= 0) ::dup2(stderr_fd, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execve(binary.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return pid;
}

bool EngineProcess::start(std::map<std::string, std::string> env) {
  pid_ = spawn(env, -1);
  if (pid_ <= 0) return false;
  const std::string socket = env.count("SOCKET_PATH") ? env["SOCKET_PATH"] : "";
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so its number is forgotten; otherwise stop could signal an
      // unrelated process that was given the same one.
      pid_ = -1;
      return false;
    }
    if (socket.empty()) {
      // Without a socket there is nothing to ask: surviving five checks, about 100 ms, counts as
      // started.
      if (i >= 4) return true;  // still running; the caller checks its own listener
    } else if (auto r = request(socket, build_request("GET", "/health"), false, 1000); r && r->status == 200) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return socket.empty();
}

int EngineProcess::run_to_exit(std::map<std::string, std::string> env, std::string& standard_error) {
  const auto err_path = dir_ / "stderr.txt";
  const int fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = spawn(env, fd);
  ::close(fd);
  int status = 0;
  // Bounded wait: an engine that unexpectedly serves is killed.
  for (int i = 0; i < 400; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    // The last round, after some 10 seconds: the child is killed, and standard_error stays as the
    // caller passed it.
    if (i == 399) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::ifstream in(err_path);
  std::stringstream text;
  text << in.rdbuf();
  standard_error = text.str();
  std::filesystem::remove(err_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long EngineProcess::peak_resident_kib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // substr(6) drops "VmHWM:"; stol skips the blanks after it and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void EngineProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

}  // namespace hub_test
