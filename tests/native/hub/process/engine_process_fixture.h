#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../support/unix_http_client.h"

namespace hub_test {

// The engine refuses tokens shorter than 32 characters.
inline const std::string kToken = "process-test-token-0123456789abcdef";
inline const std::string kBearer = "Bearer " + kToken;

// Request headers as the tests write them, and the usual pair: a JSON body
// sent with the token.
using Headers = std::vector<std::pair<std::string, std::string>>;
inline const Headers kTokenJson = {{"Content-Type", "application/json"}, {"Brain_Token", kToken}};

// Runs the built engine binary as a child process with a chosen
// environment, in a private temporary folder.
class EngineProcess {
 public:
  EngineProcess();
  ~EngineProcess();

  std::filesystem::path dir() const { return dir_; }
  std::filesystem::path socket_path() const { return dir_ / "run" / "engine.sock"; }

  // Starts the engine with `env` (nothing else is inherited but PATH) and
  // waits until /health answers on the socket. False when it did not come up.
  bool start(std::map<std::string, std::string> env);
  // Starts the engine and waits for it to exit; its status and standard error.
  int run_to_exit(std::map<std::string, std::string> env, std::string& standard_error);
  // A typical environment: token kToken, socket and databases in dir().
  std::map<std::string, std::string> default_env() const;
  void stop();
  pid_t pid() const { return pid_; }
  // The soft limit of open descriptors the next start gives the engine.
  void set_descriptor_limit(unsigned long limit) { descriptor_limit_ = limit; }
  // The engine's peak resident memory so far, in KiB (VmHWM).
  long peak_resident_kib() const;

  std::optional<Response> send(const std::string& raw, bool head = false) const {
    return request(socket_path().string(), raw, head);
  }

 private:
  pid_t spawn(const std::map<std::string, std::string>& env, int stderr_fd);

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::optional<unsigned long> descriptor_limit_;
};

}  // namespace hub_test
