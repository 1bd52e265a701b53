#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>

#include "line_settings.h"
#include "platform/files.h"
#include "radio/radio_memory.h"

namespace kanalkit::sim {

namespace {

// Line settings have no change notification on a pty master, so they are looked at before
// each frame and at this interval while the line is idle.
constexpr int SettingsCheckMs = 100;

// The byte of --stray-byte-after: no answer of the radio, just noise on the line.
constexpr char StrayByte = static_cast<char>(0xEE);

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &byte, 1);
  errno = saved;
}

// Microseconds, so that a latency of N ms is never cut short by rounding.
long long NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// One answer byte and the moment it is to be written to the device.
struct PendingByte {
  long long dueUs;
  char byte;
};

class Simulator {
 public:
  explicit Simulator(const SimOptions& options)
      : options_(options), image_(std::make_unique<MemoryImage>()) {}
  ~Simulator() { Shutdown(); }

  bool SetUp(std::string& error);
  void Run();
  // Removes the link and ready file and closes the device; true when the image was saved.
  bool Finish(std::string& error);

 private:
  void Say(const std::string& line);
  void Log(const std::string& line);
  void CheckLineSettings();
  void OnInput();
  void HandleFrame(const Frame& frame, long long arrivedUs, long long completeUs);
  void QueueReply(const std::string& bytes, bool isRead, long long completeUs);
  // Puts a byte among the pending ones in the order of their times.
  void Schedule(long long dueUs, char byte);
  // --stray-byte-after: the stray byte, when this is its frame; what the log says of it.
  std::string QueueStray(long long afterUs);
  // --noise-after: the noise bytes, when this is their frame; what the log says of them.
  std::string QueueNoise(long long arrivedUs);
  void SendDueReplies();
  void HangUp();
  void RemoveLink();
  void Shutdown();

  SimOptions options_;
  std::unique_ptr<MemoryImage> image_;
  std::FILE* log_ = nullptr;
  std::FILE* frameTimes_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string linkPath_;
  bool linkMade_ = false;
  std::string lastSettings_;
  long long nextSettingsCheckUs_ = 0;
  FrameAssembler assembler_;
  long frameIndex_ = 0;
  std::deque<PendingByte> pending_;
  // With --baud-pace: one character time at the current line settings (0 without pacing), and
  // when the last byte received and the last byte queued for sending are through the line.
  long long characterUs_ = 0;
  long long receivedThroughUs_ = 0;
  long long lastDueUs_ = 0;
};

void Simulator::Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  Log(line);
}

void Simulator::Log(const std::string& line) {
  if (log_ == nullptr) return;
  std::fprintf(log_, "%s\n", line.c_str());
  std::fflush(log_);
}

bool Simulator::SetUp(std::string& error) {
  if (!options_.imagePath.empty() &&
      LoadImage(options_.imagePath, *image_, error) == ImageFile::Refused) {
    return false;
  }
  if (!options_.logPath.empty()) {
    log_ = std::fopen(options_.logPath.c_str(), "w");
    if (log_ == nullptr) {
      error = ErrnoText("cannot create log " + options_.logPath);
      return false;
    }
  }
  if (!options_.frameTimesPath.empty()) {
    frameTimes_ = std::fopen(options_.frameTimesPath.c_str(), "w");
    if (frameTimes_ == nullptr) {
      error = ErrnoText("cannot create " + options_.frameTimesPath);
      return false;
    }
  }
  if (!options_.readyFile.empty()) unlink(options_.readyFile.c_str());

  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = ErrnoText("cannot create a pseudo-terminal");
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    error = ErrnoText("ptsname");
    return false;
  }
  slavePath_ = name;
  // Answers are a few bytes; a non-blocking master means a program that never reads can
  // not stall the simulator.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Holding the slave open ourselves keeps the pty alive when the program closes its port:
  // otherwise the master would see a hang-up and EIO between close and reopen.
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    error = ErrnoText("cannot open " + slavePath_);
    return false;
  }
  termios raw{};
  if (tcgetattr(slave_, &raw) != 0) {
    error = ErrnoText("tcgetattr");
    return false;
  }
  cfmakeraw(&raw);
  raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(slave_, TCSANOW, &raw);
  Say("pty: " + slavePath_);
  CheckLineSettings();

  if (!options_.linkDir.empty()) {
    linkPath_ = options_.linkDir + "/" + options_.linkName;
    struct stat info {};
    if (lstat(linkPath_.c_str(), &info) == 0) {
      // Only a link left by an earlier run is replaced; a real file is never removed.
      if (!S_ISLNK(info.st_mode)) {
        error = linkPath_ + " exists and is not a link";
        return false;
      }
      unlink(linkPath_.c_str());
    }
    if (symlink(slavePath_.c_str(), linkPath_.c_str()) != 0) {
      error = ErrnoText("cannot create link " + linkPath_);
      return false;
    }
    linkMade_ = true;
    Say("link: " + linkPath_ + " -> " + slavePath_);
  }

  if (!options_.readyFile.empty()) {
    // Renamed into place so a waiting script never reads it half written.
    const std::string text = "pid=" + std::to_string(static_cast<long>(getpid())) +
                             "\nslave=" + slavePath_ + "\nlink=" + linkPath_ + "\n";
    if (const SystemResult written = WriteFileAtomically(options_.readyFile, text); !written) {
      errno = written.error().number;
      error = ErrnoText("cannot write " + options_.readyFile);
      return false;
    }
  }
  Say("ready");
  return true;
}

void Simulator::CheckLineSettings() {
  nextSettingsCheckUs_ = NowUs() + SettingsCheckMs * 1000LL;
  if (slave_ < 0) return;
  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) return;
  if (options_.baudPace) characterUs_ = CharacterTimeUs(settings);
  std::string text = DescribeLineSettings(settings);
  if (text == lastSettings_) return;
  lastSettings_ = text;
  Say(text);
}

void Simulator::Run() {
#ifdef __linux__
  // Linux lets a timed wait end up to 50 us late (the timer slack) to bunch wake-ups: every
  // answer byte would come that much after its time.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
  for (;;) {
    // Microsecond waits: at 38400 bit/s a character takes 286 us, and the answers of a
    // benchmark must not be rounded up to whole milliseconds.
    timespec wait{};
    const timespec* timeout = nullptr;
    if (master_ >= 0) {
      long long wake = nextSettingsCheckUs_;
      if (!pending_.empty() && pending_.front().dueUs < wake) wake = pending_.front().dueUs;
      const long long left = std::max(0LL, wake - NowUs());
      wait.tv_sec = static_cast<time_t>(left / 1000000);
      wait.tv_nsec = static_cast<long>(left % 1000000 * 1000);
      timeout = &wait;
    }
    pollfd fds[2] = {{SignalPipe[0], POLLIN, 0}, {master_, POLLIN, 0}};
    const int ready = ppoll(fds, master_ >= 0 ? 2 : 1, timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
      Say(ErrnoText("poll failed"));
      return;
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) return;
    if (ready > 0 && master_ >= 0 && fds[1].revents != 0) OnInput();
    if (master_ >= 0) {
      SendDueReplies();
      if (NowUs() >= nextSettingsCheckUs_) CheckLineSettings();
    }
  }
}

void Simulator::OnInput() {
  std::uint8_t buffer[256];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    // Cannot happen while we hold the slave; give the device up rather than spin on it.
    Say(got < 0 ? ErrnoText("device read failed") : "device read gave end of file");
    HangUp();
    return;
  }
  const long long arrivedUs = NowUs();
  // The program sets the line before it writes: look first, so the report precedes the frame.
  CheckLineSettings();
  for (ssize_t i = 0; i < got && master_ >= 0; ++i) {
    // A pty passes bytes on at once; on a real line each takes a character time to arrive.
    receivedThroughUs_ = std::max(receivedThroughUs_, arrivedUs) + characterUs_;
    if (const auto frame = assembler_.Push(buffer[i])) {
      HandleFrame(*frame, arrivedUs, receivedThroughUs_);
    }
  }
}

void Simulator::HandleFrame(const Frame& frame, long long arrivedUs, long long completeUs) {
  ++frameIndex_;
  const std::string bytes = HexBytes(frame.data(), frame.size());
  if (frameTimes_ != nullptr) {
    std::fprintf(frameTimes_, "%ld %lld.%06lld %s\n", frameIndex_, arrivedUs / 1000000,
                 arrivedUs % 1000000, bytes.c_str());
    std::fflush(frameTimes_);
  }
  const std::string head = "frame " + std::to_string(frameIndex_) + ": " + bytes + ": ";
  if (options_.hangupAt > 0 && frameIndex_ >= options_.hangupAt) {
    Log(head + "hangup, not carried out");
    HangUp();
    return;
  }
  if (options_.silentFrom > 0 && frameIndex_ >= options_.silentFrom) {
    // A radio that has gone quiet does not act on commands either.
    Log(head + "silent, not carried out" + QueueStray(completeUs) + QueueNoise(completeUs));
    return;
  }
  if (frameIndex_ == options_.loseFrame) {
    // Lost on the line: the radio never saw it; the noise is all that comes back.
    long long dueUs = completeUs + options_.loseMs * 1000LL;
    for (const char byte : options_.loseNoise) {
      dueUs += characterUs_;
      Schedule(dueUs, byte);
    }
    Log(head + "lost, not carried out, noise " +
        HexBytes(reinterpret_cast<const std::uint8_t*>(options_.loseNoise.data()),
                 options_.loseNoise.size()) +
        " after " + std::to_string(options_.loseMs) + " ms" + QueueStray(completeUs) +
        QueueNoise(completeUs));
    return;
  }
  // A late tail is the byte after the two of the answer, as --three-bytes sends it at once.
  const char third = static_cast<char>((*image_)[(frame[0] * 256u + frame[1] + 2) & 0xFFFF]);
  FrameResult result = ApplyFrame(*image_, frame, options_.readAnswer);
  std::string faults;
  if (frameIndex_ == options_.bitErrorAt) {
    for (std::size_t i = 0; i < result.reply.size() && i < options_.bitErrorMask.size(); ++i) {
      result.reply[i] = static_cast<char>(result.reply[i] ^ options_.bitErrorMask[i]);
    }
    faults = ", bit error " +
             HexBytes(reinterpret_cast<const std::uint8_t*>(options_.bitErrorMask.data()),
                      options_.bitErrorMask.size());
  }
  QueueReply(result.reply, frame[4] == ReadEeprom, completeUs);
  if (frame[4] == ReadEeprom && options_.lateTailMs >= 0) {
    Schedule(lastDueUs_ + options_.lateTailMs * 1000LL, third);
    faults += ", late third byte after " + std::to_string(options_.lateTailMs) + " ms";
  }
  // After the answer's last byte; a frame without an answer counts from its own arrival.
  Log(head + result.action + faults + QueueStray(result.reply.empty() ? completeUs : lastDueUs_) +
      QueueNoise(completeUs));
}

std::string Simulator::QueueNoise(long long arrivedUs) {
  if (frameIndex_ != options_.noiseAfter) return {};
  // Back to back, as a burst on the line comes.
  long long dueUs = arrivedUs + options_.noiseMs * 1000LL;
  for (const char byte : options_.noise) {
    dueUs += characterUs_;
    Schedule(dueUs, byte);
  }
  return ", noise " +
         HexBytes(reinterpret_cast<const std::uint8_t*>(options_.noise.data()),
                  options_.noise.size()) +
         " after " + std::to_string(options_.noiseMs) + " ms";
}

std::string Simulator::QueueStray(long long afterUs) {
  if (frameIndex_ != options_.strayAfter) return {};
  Schedule(afterUs + options_.strayMs * 1000LL, StrayByte);
  return ", stray byte EE after " + std::to_string(options_.strayMs) + " ms";
}

void Simulator::Schedule(long long dueUs, char byte) {
  const auto later = std::upper_bound(
      pending_.begin(), pending_.end(), dueUs,
      [](long long due, const PendingByte& pending) { return due < pending.dueUs; });
  pending_.insert(later, {dueUs, byte});
}

void Simulator::QueueReply(const std::string& bytes, bool isRead, long long completeUs) {
  // Each byte is written once it is wholly through the line: a character time after the line
  // is free and, for the first, after the radio's latency. Without pacing the bytes of an
  // answer share one moment and go out in one write.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    long long gapUs = characterUs_;
    if (i == 1 && isRead && options_.splitMs > 0) {
      gapUs = std::max(gapUs, options_.splitMs * 1000LL);
    }
    long long dueUs = lastDueUs_ + gapUs;
    if (i == 0) {
      const bool later = options_.latencyFrom > 0 && frameIndex_ >= options_.latencyFrom;
      const long long latencyUs = (later ? options_.laterLatencyMs : options_.latencyMs) * 1000LL;
      dueUs = std::max(dueUs, completeUs + latencyUs + characterUs_);
    }
    lastDueUs_ = dueUs;
    // A stray byte due later than this one must not hold it up.
    Schedule(dueUs, bytes[i]);
  }
}

void Simulator::SendDueReplies() {
  const long long now = NowUs();
  // Everything due goes out in one write, so the bytes of an answer that is neither paced nor
  // split arrive together.
  std::string bytes;
  while (!pending_.empty() && pending_.front().dueUs <= now) {
    bytes += pending_.front().byte;
    pending_.pop_front();
  }
  if (bytes.empty()) return;
  const ssize_t sent = write(master_, bytes.data(), bytes.size());
  if (sent != static_cast<ssize_t>(bytes.size())) {
    Log(sent < 0 ? ErrnoText("answer not sent") : "answer sent in part");
  }
}

void Simulator::HangUp() {
  // Closing every handle on the master ends the slave's line, as a pulled cable or an
  // unplugged USB adapter does; the device name goes away first, as with a USB adapter.
  RemoveLink();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = -1;
  slave_ = -1;
  pending_.clear();
  Say("hangup: device closed after frame " + std::to_string(frameIndex_));
}

void Simulator::RemoveLink() {
  if (!linkMade_) return;
  linkMade_ = false;
  char target[4096];
  const ssize_t length = readlink(linkPath_.c_str(), target, sizeof target - 1);
  // Someone else's link in its place is left alone.
  if (length >= 0 && std::string(target, static_cast<std::size_t>(length)) == slavePath_) {
    unlink(linkPath_.c_str());
  }
}

void Simulator::Shutdown() {
  RemoveLink();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = -1;
  slave_ = -1;
  if (log_ != nullptr) std::fclose(log_);
  log_ = nullptr;
  if (frameTimes_ != nullptr) std::fclose(frameTimes_);
  frameTimes_ = nullptr;
}

bool Simulator::Finish(std::string& error) {
  if (master_ >= 0) CheckLineSettings();
  RemoveLink();
  if (!options_.readyFile.empty()) unlink(options_.readyFile.c_str());
  bool saved = true;
  if (!options_.savePath.empty()) {
    saved = SaveImage(options_.savePath, *image_, error);
    Say(saved ? "saved: " + options_.savePath : error);
  }
  Say("end after " + std::to_string(frameIndex_) + " frames");
  Shutdown();
  return saved;
}

bool InstallSignals(std::string& error) {
  if (pipe(SignalPipe) != 0) {
    error = ErrnoText("pipe");
    return false;
  }
  for (int fd : SignalPipe) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace

int RunSimulator(const SimOptions& options) {
  std::string error;
  if (!InstallSignals(error)) {
    std::fprintf(stderr, "kanalkit-radio-sim: %s\n", error.c_str());
    return 1;
  }
  Simulator simulator(options);
  if (!simulator.SetUp(error)) {
    std::fprintf(stderr, "kanalkit-radio-sim: %s\n", error.c_str());
    // Nothing was served, so the image on disk is left as it was.
    return 1;
  }
  simulator.Run();
  if (!simulator.Finish(error)) {
    std::fprintf(stderr, "kanalkit-radio-sim: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kanalkit::sim
