#pragma once
// DDEML stand-in: a conversation between a client and a server program of the
// same user over a local socket. A server offers a service name (one socket in
// the user's private runtime directory); a client connects to service and
// topic, pokes data for an item and waits for the acknowledgement. Peers of
// another user are refused on both sides.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pixtra::win {

inline constexpr unsigned DMLERR_NO_ERROR = 0;
inline constexpr unsigned DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr unsigned DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr unsigned DMLERR_NOTPROCESSED = 0x4009;
inline constexpr unsigned DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr unsigned DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr unsigned DMLERR_SYS_ERROR = 0x400F;

inline constexpr uint16_t CF_TEXT = 1;
inline constexpr uint32_t DDE_FACK = 0x8000;
inline constexpr uint32_t DDE_FNOTPROCESSED = 0;

// The socket of `service`: $XDG_RUNTIME_DIR/pixtra-dde/SERVICE, or a private
// folder of the user under the temp directory; the folder is made 0700.
std::filesystem::path DdeServicePath(const std::string& service);

// One client conversation, from Connect to Disconnect (or destruction).
class DdeConversation {
 public:
  DdeConversation() = default;
  DdeConversation(const DdeConversation&) = delete;
  DdeConversation& operator=(const DdeConversation&) = delete;
  ~DdeConversation() { Disconnect(); }

  // False with lastError() DMLERR_NO_CONV_ESTABLISHED when no server of that
  // service answers for the topic, DMLERR_INVALIDPARAMETER for empty names.
  bool Connect(const std::string& service, const std::string& topic);
  // Pokes `data` for `item` in `format`; true when the server acknowledged it
  // within `timeoutMs`. Otherwise lastError() is DMLERR_POKEACKTIMEOUT,
  // DMLERR_NOTPROCESSED (refused) or DMLERR_SYS_ERROR (connection lost).
  bool Poke(const std::string& item, uint16_t format, const std::vector<uint8_t>& data,
            int timeoutMs);
  void Disconnect();
  bool connected() const { return fd_ >= 0; }
  unsigned lastError() const { return error_; }

 private:
  int fd_ = -1;
  unsigned error_ = DMLERR_NO_ERROR;
};

struct DdePoke {
  pid_t client = 0;  // the poking process, from the socket's credentials
  std::string topic, item;
  uint16_t format = 0;
  std::vector<uint8_t> data;
};

// A server of one service that answers conversations on one topic.
class DdeServer {
 public:
  DdeServer() = default;
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;
  ~DdeServer();

  // Takes the service's socket; false with `message` when it is in use by a
  // running server or cannot be made.
  bool Open(const std::string& service, const std::string& topic, std::string* message);
  // Serves conversations until one poke has been answered (true) or
  // `timeoutMs` passed (false, -1 waits for ever). `answer` returns the
  // acknowledgement: DDE_FACK or DDE_FNOTPROCESSED.
  bool ServeOnePoke(const std::function<uint32_t(const DdePoke&)>& answer, int timeoutMs);

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  std::string topic_;
};

}  // namespace pixtra::win
