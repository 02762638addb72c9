/*
 * Carries a poke from one program to another of the same user over a Unix stream socket named
 * after the service. Each message is a frame: a four-byte little-endian length, a type byte, then
 * the payload. The client sends service and topic and waits for an ack, then sends item, format
 * and data and waits for a second ack that holds the status. The server has to be open before a
 * client connects; it takes clients one at a time and returns after answering one poke. Connect
 * and Poke leave their outcome in error_, Open in its message string.
 */
#include "platform/win/dde.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/byte_order.h"

namespace pixtra::win {
namespace {

// These numbers travel as the fifth header byte, so both programs must agree on them.
enum Frame : uint8_t { kConnect = 1, kPoke = 2, kAck = 3 };
// A poke larger than this is a broken peer, not data.
constexpr uint32_t kMaxFrame = 64u << 20;
// Limits the handshake on both sides: the client's wait for its ack and the server's wait for the
// connect frame.
constexpr int kConnectTimeoutMs = 1000;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A negative timeout would make poll wait forever, so a passed deadline becomes 0, which still
  // picks up data already there.
  return left < 0 ? 0 : static_cast<int>(left);
}

bool SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process. A short send is normal; the loop goes on with the rest.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The length leaves out the five header bytes: a four-byte ack starts 04 00 00 00 03.
bool SendFrame(int fd, uint8_t type, const std::vector<uint8_t>& payload) {
  uint32_t length = static_cast<uint32_t>(payload.size());
  uint8_t head[5];
  platform::StoreLe32(head, length);
  head[4] = type;
  return SendAll(fd, head, sizeof head) && SendAll(fd, payload.data(), payload.size());
}

enum class Got { kFrame, kClosed, kTimeout };

// Reads exactly `size` bytes before the deadline (-1: none).
Got ReadAll(int fd, uint8_t* out, size_t size, Clock::time_point deadline, bool hasDeadline) {
  // A size of 0 returns kFrame without polling, so a frame with an empty payload is complete after
  // its header.
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, hasDeadline ? MillisecondsLeft(deadline) : -1);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return Got::kTimeout;
    if (r < 0) return Got::kClosed;
    ssize_t n = recv(fd, out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Got::kClosed;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return Got::kFrame;
}

Got ReadFrame(int fd, uint8_t& type, std::vector<uint8_t>& payload, int timeoutMs) {
  // One deadline covers header and payload together, so a peer sending slowly cannot stretch the
  // wait. A negative timeout waits without limit.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  uint8_t head[5];
  Got got = ReadAll(fd, head, sizeof head, deadline, timeoutMs >= 0);
  if (got != Got::kFrame) return got;
  uint32_t length = platform::LoadLe32(head);
  // Checked before the resize, so a bad length cannot trigger a huge allocation.
  if (length > kMaxFrame) return Got::kClosed;
  type = head[4];
  payload.resize(length);
  return ReadAll(fd, payload.data(), length, deadline, timeoutMs >= 0);
}

// The peer's process id when it runs as our user; 0 otherwise.
pid_t PeerOfOurUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  // The kernel supplies these credentials, not the peer, so they cannot be made up in a payload.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != getuid()) return 0;
  return cred.pid;
}

bool Address(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  std::string text = path.string();
  // Equality fails too, because the terminating zero byte needs a place in sun_path.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Text up to the next zero byte at `at`; false when there is none.
bool TakeText(const std::vector<uint8_t>& payload, size_t& at, std::string& out) {
  auto end = std::find(payload.begin() + static_cast<long>(at), payload.end(), uint8_t{0});
  if (end == payload.end()) return false;
  out.assign(payload.begin() + static_cast<long>(at), end);
  // Steps past the zero byte so that the next call reads the next text: with "App" and "Topic" in
  // the payload, `at` goes from 0 to 4 to 10. On failure it stays put.
  at = static_cast<size_t>(end - payload.begin()) + 1;
  return true;
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

}  // namespace

std::filesystem::path DdeServicePath(const std::string& service) {
  std::filesystem::path dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    dir = std::filesystem::path(runtime) / "pixtra-dde";
  } else {
    std::error_code ec;
    dir = std::filesystem::temp_directory_path(ec) / ("pixtra-dde-" + std::to_string(getuid()));
  }
  // Fails when the folder already exists, the usual case after the first call; the mode applies
  // only to a folder made here.
  mkdir(dir.c_str(), 0700);
  return dir / service;
}

bool DdeConversation::Connect(const std::string& service, const std::string& topic) {
  Disconnect();
  // Stands for every early return below except the parameter check; only a finished handshake
  // replaces it.
  error_ = DMLERR_NO_CONV_ESTABLISHED;
  // The service becomes a file name, so a slash would lead out of the folder.
  if (service.empty() || topic.empty() || service.find('/') != std::string::npos) {
    error_ = DMLERR_INVALIDPARAMETER;
    return false;
  }
  std::filesystem::path path = DdeServicePath(service);
  // Only a folder of our own, closed to others, can hold a server we trust.
  struct stat st {};
  // Any group or other permission bit refuses the folder: 0700 passes, 0750 does not.
  if (stat(path.parent_path().c_str(), &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077))
    return false;
  sockaddr_un address;
  if (!Address(path, address)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !PeerOfOurUser(fd)) {
    close(fd);
    return false;
  }
  std::vector<uint8_t> payload;
  AppendText(payload, service);
  AppendText(payload, topic);
  uint8_t type = 0;
  std::vector<uint8_t> answer;
  if (!SendFrame(fd, kConnect, payload) ||
      ReadFrame(fd, type, answer, kConnectTimeoutMs) != Got::kFrame || type != kAck ||
      answer.size() != 4 || answer[0] != 1) {
    close(fd);
    return false;
  }
  // Stored only after the ack, so a failed Connect leaves the conversation closed.
  fd_ = fd;
  error_ = DMLERR_NO_ERROR;
  return true;
}

bool DdeConversation::Poke(const std::string& item, uint16_t format,
                           const std::vector<uint8_t>& data, int timeoutMs) {
  if (fd_ < 0) {
    error_ = DMLERR_NO_CONV_ESTABLISHED;
    return false;
  }
  // Item "A" with format 1 becomes 41 00 01 00, followed by the data up to the end of the frame.
  std::vector<uint8_t> payload;
  AppendText(payload, item);
  platform::AppendLe16(payload, format);
  payload.insert(payload.end(), data.begin(), data.end());
  uint8_t type = 0;
  std::vector<uint8_t> answer;
  if (!SendFrame(fd_, kPoke, payload)) {
    error_ = DMLERR_SYS_ERROR;
    return false;
  }
  Got got = ReadFrame(fd_, type, answer, timeoutMs);
  // A timeout gets its own code, so the caller can tell a slow server from a broken connection.
  if (got == Got::kTimeout) {
    error_ = DMLERR_POKEACKTIMEOUT;
    return false;
  }
  if (got != Got::kFrame || type != kAck || answer.size() != 4) {
    error_ = DMLERR_SYS_ERROR;
    return false;
  }
  uint32_t status = platform::LoadLe32(answer.data());
  if (!(status & DDE_FACK)) {
    error_ = DMLERR_NOTPROCESSED;
    return false;
  }
  error_ = DMLERR_NO_ERROR;
  return true;
}

void DdeConversation::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Open stores the descriptor only on success, so a server that was refused does not remove the
// socket file of the live one.
DdeServer::~DdeServer() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
}

bool DdeServer::Open(const std::string& service, const std::string& topic, std::string* message) {
  path_ = DdeServicePath(service);
  topic_ = topic;
  sockaddr_un address;
  if (!Address(path_, address)) {
    *message = "socket path too long: " + path_.string();
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *message = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (bound != 0 && errno == EADDRINUSE) {
    // A socket left by a server that is gone is taken over; a live one is not.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live =
        probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (live) {
      close(fd);
      *message = "service " + service + " is already served";
      return false;
    }
    // bind does not reuse an existing path, so the stale file has to go first.
    unlink(path_.c_str());
    bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (bound != 0 || listen(fd, 4) != 0) {
    *message = "cannot serve " + path_.string() + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool DdeServer::ServeOnePoke(const std::function<uint32_t(const DdePoke&)>& answer, int timeoutMs) {
  // Set once, so clients that are turned away do not restart the wait.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (true) {
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs < 0 ? -1 : MillisecondsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    pid_t pid = PeerOfOurUser(client);
    uint8_t type = 0;
    std::vector<uint8_t> payload;
    std::string service, topic;
    size_t at = 0;
    bool accepted = pid && ReadFrame(client, type, payload, kConnectTimeoutMs) == Got::kFrame &&
                    type == kConnect && TakeText(payload, at, service) &&
                    TakeText(payload, at, topic) && topic == topic_;
    // Connect looks for the 1 in the first byte. A peer of another user is closed without any ack.
    if (!pid || !SendFrame(client, kAck, {uint8_t(accepted ? 1 : 0), 0, 0, 0}) || !accepted) {
      close(client);
      continue;
    }
    // The conversation lasts until the client pokes or goes.
    while (ReadFrame(client, type, payload, -1) == Got::kFrame) {
      DdePoke poke;
      poke.client = pid;
      poke.topic = topic;
      at = 0;
      // After the item, `at` points to the format, so two more bytes must follow; the data may be
      // empty.
      if (type != kPoke || !TakeText(payload, at, poke.item) || payload.size() < at + 2) break;
      poke.format = platform::LoadLe16(&payload[at]);
      poke.data.assign(payload.begin() + static_cast<long>(at) + 2, payload.end());
      std::vector<uint8_t> status;
      // The callback runs before the ack is sent, so the client's Poke waits for it, up to its own
      // timeout.
      platform::AppendLe32(status, answer(poke));
      SendFrame(client, kAck, status);
      close(client);
      return true;
    }
    close(client);
  }
}

}  // namespace pixtra::win
