// kanalkit-radio-sim through its real executable on a real pseudo-terminal, opened the way
// the program opens its port: by the link, with plain termios in raw mode.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "radio/radio_memory.h"
#include "sim_options.h"

extern char** environ;

namespace kanalkit::sim {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex(const Bytes& bytes) { return HexBytes(bytes.data(), bytes.size()); }

// One simulator process in its own temporary folder; always ended by the destructor.
class SimProcess {
 public:
  SimProcess() {
    std::string pattern = (fs::temp_directory_path() / "kanalkit-sim-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  const fs::path& Dir() const { return dir_; }
  fs::path Link() const { return dir_ / "com1"; }

  // Starts the simulator and waits until its ready file says the link can be opened.
  void Start(std::vector<std::string> extra) {
    ASSERT_FALSE(dir_.empty());
    std::vector<std::string> args = {
        KANALKIT_SIM_PATH,         "--link-dir", dir_.string(),          "--ready-file",
        (dir_ / "ready").string(), "--log",      (dir_ / "log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir_ / "stdout").string();
    const std::string err = (dir_ / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "cannot start " << KANALKIT_SIM_PATH;

    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!fs::exists(dir_ / "ready")) {
      int status = 0;
      ASSERT_EQ(waitpid(pid_, &status, WNOHANG), 0) << "simulator ended: " << ReadFile(err);
      ASSERT_LT(Clock::now(), deadline) << "simulator not ready";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // SIGTERM, then the exit code (-1 when it did not end by itself within 5 s).
  int Stop() {
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return -1;  // the destructor kills it
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Output() const { return ReadFile(dir_ / "stdout"); }
  std::string Log() const { return ReadFile(dir_ / "log"); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

// Opens the port as a serial program does: raw, the given speed, 8 data bits, no flow control.
int OpenPort(const fs::path& path, speed_t speed, bool twoStopBits, bool rtscts = false) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return fd;
  termios settings{};
  tcgetattr(fd, &settings);
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
  if (twoStopBits) settings.c_cflag |= CSTOPB;
  if (rtscts) settings.c_cflag |= CRTSCTS;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  tcsetattr(fd, TCSANOW, &settings);
  return fd;
}

// Bytes that arrive within firstMs, and then until the line is quiet for 100 ms.
Bytes Collect(int fd, int firstMs = 500, Clock::time_point* firstAt = nullptr) {
  Bytes got;
  int timeout = firstMs;
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, timeout) <= 0 || (pfd.revents & POLLIN) == 0) return got;
    std::uint8_t buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    if (got.empty() && firstAt != nullptr) *firstAt = Clock::now();
    got.insert(got.end(), buffer, buffer + n);
    timeout = 100;
  }
}

Bytes Exchange(int fd, const Bytes& frame) {
  EXPECT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  return Collect(fd);
}

Bytes ReadFrame(unsigned address) {
  return {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0, 0,
          ReadEeprom};
}

MemoryImage TestImage() {
  MemoryImage image{};
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

void WriteImage(const fs::path& path, const MemoryImage& image) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
}

TEST(RadioSim, ReadsWritesAndSavesTheImage) {
  SimProcess sim;
  const MemoryImage image = TestImage();
  WriteImage(sim.Dir() / "image", image);
  sim.Start({"--image", (sim.Dir() / "image").string(), "--save", (sim.Dir() / "saved").string()});
  const int fd = OpenPort(sim.Link(), B9600, true);
  ASSERT_GE(fd, 0);

  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0x0544))), Hex({image[0x0544], image[0x0545]}));
  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0xFFFF))), Hex({image[0xFFFF], image[0x0000]}))
      << "the second byte wraps to address 0";
  EXPECT_EQ(Exchange(fd, {0x12, 0x34, 0xAB, 0xCD, WriteEeprom}).size(), 1u);
  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0x1233))), Hex({image[0x1233], 0xAB}));
  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0x1234))), "AB CD");

  // A frame in two pieces, then an unknown opcode: neither may shift later frames.
  const Bytes split = ReadFrame(0x0544);
  ASSERT_EQ(write(fd, split.data(), 2), 2);
  EXPECT_TRUE(Collect(fd, 150).empty());
  ASSERT_EQ(write(fd, split.data() + 2, 3), 3);
  EXPECT_EQ(Hex(Collect(fd)), Hex({image[0x0544], image[0x0545]}));
  EXPECT_TRUE(Exchange(fd, {0x05, 0x44, 0x00, 0x00, 0xA7}).empty());
  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0x1234))), "AB CD");
  close(fd);

  ASSERT_EQ(sim.Stop(), 0);
  MemoryImage expected = image;
  expected[0x1234] = 0xAB;
  expected[0x1235] = 0xCD;
  const std::string saved = ReadFile(sim.Dir() / "saved");
  ASSERT_EQ(saved.size(), ImageSize);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), saved.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  EXPECT_EQ(ReadFile(sim.Dir() / "image").size(), ImageSize);
  EXPECT_NE(ReadFile(sim.Dir() / "image"), saved) << "--save leaves the loaded image alone";
  EXPECT_FALSE(fs::is_symlink(sim.Link())) << "link removed on exit";
  const std::string log = sim.Log();
  EXPECT_NE(log.find("frame 3: 12 34 AB CD BC: write 1234 <- AB CD"), std::string::npos) << log;
  EXPECT_NE(log.find("frame 8: 12 34 00 00 BB: read 1234 -> AB CD"), std::string::npos) << log;
}

TEST(RadioSim, FaultModes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* replies[3];  // to: read 0544, read 0544, write 0600
    int minDelayMs;
  };
  const MemoryImage image = TestImage();
  const std::string two = Hex({image[0x0544], image[0x0545]});
  const std::string one = Hex({image[0x0544]});
  const std::string three = Hex({image[0x0544], image[0x0545], image[0x0546]});
  const Case cases[] = {
      {"one byte", {"--one-byte"}, {one.c_str(), one.c_str(), "00"}, 0},
      {"three bytes", {"--three-bytes"}, {three.c_str(), three.c_str(), "00"}, 0},
      {"silent from 2", {"--silent-from", "2"}, {two.c_str(), "", ""}, 0},
      {"latency", {"--latency-ms", "200"}, {two.c_str(), two.c_str(), "00"}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim;
    WriteImage(sim.Dir() / "image", image);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--image", (sim.Dir() / "image").string(), "--write-back"});
    sim.Start(args);
    const int fd = OpenPort(sim.Link(), B4800, true);
    ASSERT_GE(fd, 0);
    const Bytes frames[3] = {ReadFrame(0x0544), ReadFrame(0x0544), {0x06, 0x00, 1, 2, WriteEeprom}};
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      ASSERT_EQ(write(fd, frames[i].data(), 5), 5);
      Clock::time_point firstAt = start;
      // Room for a loaded machine where an answer is due; a silent frame waits the least.
      const bool silent = c.replies[i][0] == 0;
      const Bytes reply = Collect(fd, silent ? 500 : 2000, &firstAt);
      EXPECT_EQ(Hex(reply), c.replies[i]) << "frame " << i + 1;
      EXPECT_GE(firstAt - start, std::chrono::milliseconds(c.minDelayMs)) << "frame " << i + 1;
    }
    close(fd);
    ASSERT_EQ(sim.Stop(), 0);
    // A silent radio does not carry out the write it did not answer.
    const std::string saved = ReadFile(sim.Dir() / "image");
    ASSERT_EQ(saved.size(), ImageSize);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x0600]), c.replies[2][0] == 0 ? image[0x0600] : 1);
  }
}

struct TimedByte {
  std::uint8_t byte;
  Clock::time_point at;
};

// The bytes that arrive, each with the moment it was read: waits up to 2 s for each of the
// count expected, then 200 ms for any more.
std::vector<TimedByte> CollectTimed(int fd, std::size_t count) {
  std::vector<TimedByte> got;
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    const int timeout = got.size() < count ? 2000 : 200;
    if (poll(&pfd, 1, timeout) <= 0 || (pfd.revents & POLLIN) == 0) break;
    std::uint8_t buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    const auto now = Clock::now();
    for (ssize_t i = 0; i < n; ++i) got.push_back({buffer[i], now});
  }
  return got;
}

Bytes Values(const std::vector<TimedByte>& timed) {
  Bytes bytes;
  for (const TimedByte& t : timed) bytes.push_back(t.byte);
  return bytes;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Answers that take time: delayed, split and paced. Timing is checked only where the simulator
// guarantees it (no byte before its time), with upper bounds far off for a busy machine.
TEST(RadioSim, AnswerTiming) {
  const MemoryImage image = TestImage();
  const Bytes two = {image[0x0544], image[0x0545]};
  const Bytes frames = [] {
    Bytes all;
    for (unsigned address : {0x0544u, 0x0544u, 0x0544u}) {
      const Bytes frame = ReadFrame(address);
      all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
  }();
  const Bytes expected = {two[0], two[1], two[0], two[1], two[0], two[1]};
  const double char1200 = 11 * 1000.0 / 1200;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    speed_t speed;
    int frameGapMs;       // between the three frames; 0: all in one write
    double firstAfterMs;  // earliest first answer byte, from the first write
    double lastAfterMs;   // earliest sixth byte
    double splitMs;       // least gap between the two bytes of each answer
  };
  const Case cases[] = {
      // Frames 2 and 3 arrive while the first answer is still held back.
      {"latency 60", {"--latency-ms", "60"}, B38400, 10, 60, 80, 0},
      {"latency 200", {"--latency-ms", "200"}, B38400, 10, 200, 220, 0},
      {"split 150", {"--split-ms", "150"}, B38400, 0, 0, 450, 100},
      // 1200 bit/s, 8N2: 9.2 ms a character. Frame 3 is in after 15 characters, and its second
      // answer byte after 17.
      {"baud pace", {"--baud-pace"}, B1200, 0, 6 * char1200, 17 * char1200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim;
    WriteImage(sim.Dir() / "image", image);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--image", (sim.Dir() / "image").string(), "--frame-times",
                             (sim.Dir() / "times").string()});
    sim.Start(args);
    const int fd = OpenPort(sim.Link(), c.speed, true);
    ASSERT_GE(fd, 0);
    const auto start = Clock::now();
    if (c.frameGapMs == 0) {
      ASSERT_EQ(write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    } else {
      for (std::size_t at = 0; at < frames.size(); at += 5) {
        ASSERT_EQ(write(fd, frames.data() + at, 5), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.frameGapMs));
      }
    }
    const auto got = CollectTimed(fd, expected.size());
    const auto end = Clock::now();
    close(fd);
    ASSERT_EQ(Hex(Values(got)), Hex(expected)) << "each answer whole and in turn";
    EXPECT_GE(MsBetween(start, got.front().at), c.firstAfterMs);
    EXPECT_GE(MsBetween(start, got.back().at), c.lastAfterMs);
    EXPECT_LT(MsBetween(start, got.back().at), c.lastAfterMs + 1000);
    for (std::size_t i = 0; i + 1 < got.size(); i += 2) {
      EXPECT_GE(MsBetween(got[i].at, got[i + 1].at), c.splitMs) << "answer " << i / 2 + 1;
    }
    ASSERT_EQ(sim.Stop(), 0);

    // Each frame's time of arrival, on the same monotonic clock as ours.
    std::istringstream times(ReadFile(sim.Dir() / "times"));
    std::string line;
    double previous = 0;
    for (int index = 1; index <= 3; ++index) {
      ASSERT_TRUE(std::getline(times, line));
      long number = 0;
      double seconds = 0;
      char bytes[32] = {};
      ASSERT_EQ(std::sscanf(line.c_str(), "%ld %lf %31[0-9A-F ]", &number, &seconds, bytes), 3)
          << line;
      EXPECT_EQ(number, index);
      EXPECT_EQ(std::string(bytes), "05 44 00 00 BB");
      EXPECT_NE(line.find('.'), std::string::npos);
      EXPECT_EQ(line.size() - line.find('.') - 1, 6 + 1 + 14u) << "six decimals: " << line;
      const double ours = std::chrono::duration<double>(start.time_since_epoch()).count();
      const double last = std::chrono::duration<double>(end.time_since_epoch()).count();
      EXPECT_GE(seconds, ours);
      EXPECT_LE(seconds, last);
      EXPECT_GE(seconds, previous);
      previous = seconds;
    }
    EXPECT_FALSE(std::getline(times, line));
  }
}

// Bytes that belong to no answer: one stray byte after the answer to frame N, and a late third
// byte after every read answer. Neither may hold up or reorder the answers around it.
TEST(RadioSim, StrayAndLateBytes) {
  const MemoryImage image = TestImage();
  const std::uint8_t a = image[0x0544], b = image[0x0545], c = image[0x0546];
  const Bytes writeFrame = {0x06, 0x00, 1, 2, WriteEeprom};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<Bytes> frames;  // each sent once the answers to the one before are in
    Bytes expected;             // every byte that arrives, in order
    std::size_t faultAt;        // index in expected of the fault's byte
    double faultAfterMs;        // its earliest time after the byte before it
  };
  const Case cases[] = {
      {"stray after frame 2",
       {"--stray-byte-after", "2", "--stray-ms", "150"},
       {ReadFrame(0x0544), ReadFrame(0x0544), writeFrame},
       {a, b, a, b, 0xEE, 0x00},
       4,
       150},
      {"stray after a write, at once",
       {"--stray-byte-after", "1"},
       {writeFrame},
       {0x00, 0xEE},
       1,
       0},
      // Noise 30 ms after frame 2 arrived, well before its answer: frame 2 and later are
      // answered after 150 ms. The noise holds up nothing; the slow answer follows it.
      {"slower from frame 2, noise after it",
       {"--latency-ms", "5", "--latency-from", "2:150", "--noise-after", "2:30:00FF"},
       {ReadFrame(0x0544), ReadFrame(0x0544), writeFrame},
       {a, b, 0x00, 0xFF, a, b, 0x00},
       4,
       120},
      {"bit errors in both bytes of the answer to frame 2",
       {"--bit-error", "2:0180"},
       {ReadFrame(0x0544), ReadFrame(0x0544), writeFrame},
       {a, b, static_cast<std::uint8_t>(a ^ 0x01), static_cast<std::uint8_t>(b ^ 0x80), 0x00},
       2,
       0},
      {"bit 0 of a write's answer", {"--bit-error", "1"}, {writeFrame}, {0x01}, 0, 0},
      {"frame 2 lost, two noise bytes 50 ms after it",
       {"--lose-frame", "2:50:A55A"},
       {ReadFrame(0x0544), ReadFrame(0x0544), writeFrame},
       {a, b, 0xA5, 0x5A, 0x00},
       2,
       50},
      {"late tail",
       {"--late-tail-ms", "120"},
       {ReadFrame(0x0544), writeFrame},
       {a, b, c, 0x00},
       2,
       120},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SimProcess sim;
    WriteImage(sim.Dir() / "image", image);
    std::vector<std::string> args = k.args;
    args.insert(args.end(), {"--image", (sim.Dir() / "image").string(), "--write-back"});
    sim.Start(args);
    const int fd = OpenPort(sim.Link(), B38400, true);
    ASSERT_GE(fd, 0);
    std::vector<TimedByte> got;
    for (const Bytes& frame : k.frames) {
      ASSERT_EQ(write(fd, frame.data(), 5), 5);
      const auto more = CollectTimed(fd, frame[4] == ReadEeprom ? 2 : 1);
      got.insert(got.end(), more.begin(), more.end());
    }
    const auto rest = CollectTimed(fd, 0);
    got.insert(got.end(), rest.begin(), rest.end());
    close(fd);
    ASSERT_EQ(Hex(Values(got)), Hex(k.expected));
    // Measured where the bytes are read: the byte before the fault may be taken late on a busy
    // machine, so the gap only has to show that the fault waited, not to the millisecond.
    if (k.faultAt > 0) {
      EXPECT_GE(MsBetween(got[k.faultAt - 1].at, got[k.faultAt].at), 0.75 * k.faultAfterMs);
    }
    ASSERT_EQ(sim.Stop(), 0);
    EXPECT_EQ(static_cast<std::uint8_t>(ReadFile(sim.Dir() / "image")[0x0600]), 1)
        << "the write was carried out";
  }

  // A stray byte due later than the next answer comes after it.
  SimProcess sim;
  sim.Start({"--stray-byte-after", "1", "--stray-ms", "300"});
  const int fd = OpenPort(sim.Link(), B38400, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0x0100))), "00 00");
  EXPECT_EQ(Hex(Exchange(fd, ReadFrame(0x0100))), "00 00");
  EXPECT_EQ(Hex(Collect(fd, 1000)), "EE");
  close(fd);
  ASSERT_EQ(sim.Stop(), 0);
  EXPECT_NE(
      sim.Log().find("frame 1: 01 00 00 00 BB: read 0100 -> 00 00, stray byte EE after 300 ms"),
      std::string::npos)
      << sim.Log();

  // A lost write is not carried out: the noise byte looks like its answer.
  SimProcess lost;
  WriteImage(lost.Dir() / "image", image);
  lost.Start(
      {"--image", (lost.Dir() / "image").string(), "--write-back", "--lose-frame", "1:0:00"});
  const int lostFd = OpenPort(lost.Link(), B38400, true);
  ASSERT_GE(lostFd, 0);
  EXPECT_EQ(Hex(Exchange(lostFd, writeFrame)), "00");
  close(lostFd);
  ASSERT_EQ(lost.Stop(), 0);
  EXPECT_EQ(static_cast<std::uint8_t>(ReadFile(lost.Dir() / "image")[0x0600]), image[0x0600]);
  EXPECT_NE(lost.Log().find("frame 1: 06 00 01 02 BC: lost, not carried out, noise 00 after 0 ms"),
            std::string::npos)
      << lost.Log();
}

TEST(RadioSim, RefusesFaultOptionsThatDoNotFit) {
  const std::vector<std::vector<std::string>> refused = {
      {"--stray-ms", "10"},
      {"--stray-byte-after", "0"},
      {"--stray-byte-after", "3", "--stray-ms", "-1"},
      {"--late-tail-ms", "x"},
      {"--late-tail-ms", "5", "--three-bytes"},
      {"--one-byte", "--late-tail-ms", "5"},
      {"--latency-from", "0:5"},
      {"--latency-from", "3"},
      {"--noise-after", "2:30"},
      {"--noise-after", "2:30:0"},
      {"--noise-after", "2:30:zz"},
      {"--noise-after", "2::00"},
      {"--bit-error", "0"},
      {"--bit-error", "2:"},
      {"--bit-error", "2:1"},
      {"--bit-error", "2:01020304"},
      {"--bit-error", "2:xx"},
      {"--lose-frame", "2:30"},
      {"--lose-frame", "0:30:00"},
  };
  for (std::vector<std::string> args : refused) {
    args.insert(args.begin(), "kanalkit-radio-sim");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    SimOptions options;
    std::string error;
    EXPECT_FALSE(ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error))
        << args[1];
    EXPECT_FALSE(error.empty());
  }
}

// The loaded image is written back only when asked: a test or an owner pointing --image at a
// file they keep must not find it changed.
TEST(RadioSim, TheImageIsWrittenBackOnlyWhenAsked) {
  const MemoryImage image = TestImage();
  for (const bool writeBack : {false, true}) {
    SCOPED_TRACE(writeBack ? "--write-back" : "--image alone");
    SimProcess sim;
    WriteImage(sim.Dir() / "image", image);
    std::vector<std::string> args = {"--image", (sim.Dir() / "image").string()};
    if (writeBack) args.push_back("--write-back");
    sim.Start(args);
    const int fd = OpenPort(sim.Link(), B9600, true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, {0x06, 0x00, 0x5A, 0xA5, WriteEeprom}).size(), 1u);
    close(fd);
    ASSERT_EQ(sim.Stop(), 0);
    const std::string after = ReadFile(sim.Dir() / "image");
    ASSERT_EQ(after.size(), ImageSize);
    EXPECT_EQ(static_cast<std::uint8_t>(after[0x0600]), writeBack ? 0x5A : image[0x0600]);
    EXPECT_EQ(static_cast<std::uint8_t>(after[0x0601]), writeBack ? 0xA5 : image[0x0601]);
  }

  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--write-back"}, {"--image", "i.bin", "--write-back", "--save", "s.bin"}}) {
    args.insert(args.begin(), "kanalkit-radio-sim");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    SimOptions options;
    std::string error;
    EXPECT_FALSE(ParseSimOptions(static_cast<int>(argv.size()), argv.data(), options, error))
        << args.size();
    EXPECT_FALSE(error.empty());
  }
}

// Each option's value lands in its own setting (the options are a table: a wrong row would
// set a neighbour).
TEST(RadioSim, EveryOptionSetsItsOwnValue) {
  std::vector<std::string> args = {"kanalkit-radio-sim",
                                   "--image",
                                   "i.bin",
                                   "--save",
                                   "s.bin",
                                   "--latency-ms",
                                   "7",
                                   "--latency-from",
                                   "9:40",
                                   "--split-ms",
                                   "3",
                                   "--baud-pace",
                                   "--silent-from",
                                   "11",
                                   "--hangup-at",
                                   "12",
                                   "--stray-byte-after",
                                   "13",
                                   "--stray-ms",
                                   "14",
                                   "--late-tail-ms",
                                   "15",
                                   "--noise-after",
                                   "16:17:0A0B",
                                   "--bit-error",
                                   "18:0102",
                                   "--lose-frame",
                                   "19:20:0C",
                                   "--log",
                                   "l.txt",
                                   "--frame-times",
                                   "f.txt",
                                   "--link-dir",
                                   "d",
                                   "--link-name",
                                   "com4",
                                   "--ready-file",
                                   "r.txt"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseSimOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
  EXPECT_EQ(std::tie(o.imagePath, o.savePath, o.logPath, o.frameTimesPath, o.linkDir, o.linkName,
                     o.readyFile),
            std::make_tuple("i.bin", "s.bin", "l.txt", "f.txt", "d", "com4", "r.txt"));
  EXPECT_EQ(std::tie(o.latencyMs, o.laterLatencyMs, o.splitMs, o.strayMs, o.lateTailMs, o.noiseMs),
            std::make_tuple(7, 40, 3, 14, 15, 17));
  EXPECT_EQ(std::tie(o.latencyFrom, o.silentFrom, o.hangupAt, o.strayAfter, o.noiseAfter),
            std::make_tuple(9L, 11L, 12L, 13L, 16L));
  EXPECT_EQ(o.noise, "\x0A\x0B");
  EXPECT_EQ(std::tie(o.bitErrorAt, o.bitErrorMask, o.loseFrame, o.loseMs, o.loseNoise),
            std::make_tuple(18L, "\x01\x02", 19L, 20, "\x0C"));
  EXPECT_TRUE(o.baudPace);
  EXPECT_FALSE(o.help);

  for (const auto& [option, answer] : {std::pair{"--one-byte", ReadAnswer::OneByte},
                                       std::pair{"--three-bytes", ReadAnswer::ThreeBytes}}) {
    std::vector<std::string> one = {"kanalkit-radio-sim", option, "--help"};
    std::vector<char*> oneArgv;
    for (std::string& arg : one) oneArgv.push_back(arg.data());
    SimOptions parsed;
    ASSERT_TRUE(ParseSimOptions(3, oneArgv.data(), parsed, error)) << error;
    EXPECT_EQ(parsed.readAnswer, answer);
    EXPECT_TRUE(parsed.help);
    EXPECT_EQ(parsed.savePath, "");
  }
}

TEST(RadioSim, HangupClosesTheDevice) {
  SimProcess sim;
  sim.Start({"--hangup-at", "2"});
  const int fd = OpenPort(sim.Link(), B9600, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, ReadFrame(0x0544)).size(), 2u);
  const Bytes frame = ReadFrame(0x0544);
  ASSERT_EQ(write(fd, frame.data(), 5), 5);
  pollfd pfd{fd, POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 2000), 1);
  EXPECT_NE(pfd.revents & POLLHUP, 0);
  std::uint8_t byte = 0;
  EXPECT_LE(read(fd, &byte, 1), 0) << "end of file or an error, like a pulled cable";
  EXPECT_LT(write(fd, frame.data(), 5), 0);
  close(fd);
  EXPECT_FALSE(fs::is_symlink(sim.Link())) << "the device name goes with the device";
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_NE(sim.Output().find("hangup"), std::string::npos);
}

TEST(RadioSim, ReportsLineSettingsAndSurvivesReopen) {
  SimProcess sim;
  sim.Start({});
  struct Open {
    speed_t speed;
    bool rtscts;
    const char* report;
  };
  const Open opens[] = {
      {B38400, false, "line: 38400 8N2 flow=none"},
      {B4800, false, "line: 4800 8N2 flow=none"},
      {B9600, true, "line: 9600 8N2 flow=rtscts"},
  };
  for (const Open& o : opens) {
    SCOPED_TRACE(o.report);
    // Each open follows a close: the program's port must keep working across it.
    const int fd = OpenPort(sim.Link(), o.speed, true, o.rtscts);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, ReadFrame(0x0100)), Bytes({0, 0}));
    close(fd);
  }
  ASSERT_EQ(sim.Stop(), 0);
  const std::string output = sim.Output();
  std::size_t at = 0;
  for (const Open& o : opens) {
    at = output.find(std::string(o.report) + "\n", at);
    EXPECT_NE(at, std::string::npos) << o.report << " missing or out of order in:\n" << output;
  }
}

}  // namespace
}  // namespace kanalkit::sim
