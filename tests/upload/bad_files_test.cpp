// Files a user may feed the program by mistake: a settings file of garbage or with a huge line,
// a table far larger than memory should hold, table lines with NUL and Windows-1252 bytes, and
// a working folder where the program's files cannot be written.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "link/serial_port.h"
#include "readout/channel_readout.h"
#include "readout/channel_table.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"
#include "upload/channel_upload.h"

namespace kanalkit {
namespace {

using namespace std::string_literals;

constexpr const char* Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
constexpr std::size_t TenMegabytes = 10u << 20;

class BadFilesTest : public fakes::FakePlatformTest {
 protected:
  void ChoosePortAndSpeed() {
    State().PortNumber = 1;
    State().CatSpeed = "9600";
    State().PortChosen = State().SpeedChosen = true;
    fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n");
  }
  // Runs the upload of the named table as the menu does; true when the program ended.
  bool Upload(const std::string& name) {
    ChoosePortAndSpeed();
    window.fileToSelect = (workDir / name).string();
    return EndsProgram([] { SendAllChannels(); });
  }
  // Record byte k of channel n as the radio holds it.
  int StoredByte(int n, int k) const { return radio.memory[ChannelRecordAddress(n) + k + 1]; }
  bool MarkedInUse(int n) const {
    UsedLocation where = ChannelUsedLocation(n);
    return (radio.memory[where.address + 1] >> where.bit) & 1;
  }
};

TEST_F(BadFilesTest, SettingsFilesOfGarbageOrWithHugeLinesLeaveAUsableState) {
  std::mt19937 random(857);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  const std::string huge(TenMegabytes, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    bool portChosen;
    int port;
    bool speedChosen;
    const char* speed;
  } const cases[] = {
      {"binary garbage", garbage, false, 1, false, "4800"},
      {"our first line, then garbage", "KANALKIT.INI\r\n" + garbage, false, 1, false, "4800"},
      {"a 10 MB port line, read by its last character",
       "KANALKIT.INI\r\nCOM:" + huge + "3\r\nCAT:9600\r\n", true, 3, true, "9600"},
      {"a 10 MB speed line", "KANALKIT.INI\r\nCOM:2\r\nCAT:" + huge + "\r\n", true, 2, false,
       "4800"},
      {"a 10 MB first line without a line end", huge, false, 1, false, "4800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    fakes::WriteFile(SettingsFileName, c.bytes);
    EXPECT_FALSE(EndsProgram([] { LoadSettings(); }));
    EXPECT_EQ(State().PortChosen, c.portChosen);
    EXPECT_EQ(State().PortNumber, c.port);
    EXPECT_EQ(State().SpeedChosen, c.speedChosen);
    EXPECT_EQ(State().CatSpeed, c.speed);
    for (const std::string& message : window.messages) EXPECT_EQ(message, "COM: 1...5 !");
    EXPECT_EQ(clock.waited, 990);
    EXPECT_EQ(window.clears, 1);
  }
}

// A window that keeps no lines, so that only the upload's own memory shows in the process size.
class ForgetfulWindow : public fakes::FakeWindow {
 public:
  void WriteText(std::string_view) override {}
  void EndLine() override { ++lineCount; }
  void SetStatus(std::string_view text) override { lastStatus = text; }
  long lineCount = 0;
  std::string lastStatus;
};

// AddressSanitizer keeps freed memory in quarantine (up to 256 MB), so there the peak also counts
// what was allocated and freed again; only holding the file would reach its size.
#if defined(__SANITIZE_ADDRESS__)
constexpr long AllowedShareOfFile = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long AllowedShareOfFile = 2;
#else
constexpr long AllowedShareOfFile = 8;
#endif
#else
constexpr long AllowedShareOfFile = 8;
#endif

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(BadFilesTest, HundredMegabyteTableIsStreamedNotHeld) {
  // Header, a row, 100 MiB of blank lines (no row, nothing sent), and a last row.
  constexpr long BlankLines = 100L * 1024;
  const std::string blankLine = std::string(1022, ' ') + "\r\n";
  {
    std::FILE* file = std::fopen("FT_HUGE.CSV", "wb");
    ASSERT_NE(file, nullptr);
    std::string chunk;
    for (int i = 0; i < 1024; ++i) chunk += blankLine;
    std::string first = std::string(Header) + "M; ;005;FM ;14550000;      -R;   ;ERSTE   ; \r\n";
    std::fwrite(first.data(), 1, first.size(), file);
    for (long i = 0; i < BlankLines / 1024; ++i) std::fwrite(chunk.data(), 1, chunk.size(), file);
    std::string last = "M; ;006;USB;01420000;        ;   ;LETZTE  ; \r\n";
    std::fwrite(last.data(), 1, last.size(), file);
    ASSERT_EQ(std::fclose(file), 0);
  }
  const auto fileSize = static_cast<long>(std::filesystem::file_size("FT_HUGE.CSV"));
  ASSERT_GT(fileSize, 100L << 20);

  ForgetfulWindow lean;
  Services().window = &lean;
  lean.fileToSelect = (workDir / "FT_HUGE.CSV").string();
  ChoosePortAndSpeed();
  const long before = PeakResidentKilobytes();
  EXPECT_FALSE(EndsProgram([] { SendAllChannels(); }));
  const long growth = PeakResidentKilobytes() - before;
  Services().window = &window;

  // Port and speed, the header, the rows and blank lines: every line shown, none kept.
  EXPECT_EQ(lean.lineCount, 1 + 1 + 1 + BlankLines + 1);
  EXPECT_TRUE(lean.messages.empty());
  EXPECT_EQ(radio.frames.size(), 2u * 15u);  // the two rows, and nothing for the blank lines
  EXPECT_TRUE(MarkedInUse(5));
  EXPECT_TRUE(MarkedInUse(6));
  EXPECT_EQ(StoredByte(6, 20), 'L');
  // Holding the file, or even one line per row, would take more than the file's size.
  EXPECT_LT(growth * 1024, fileSize / AllowedShareOfFile)
      << "peak memory grew by " << growth << " KiB";
}

TEST_F(BadFilesTest, NulAndWindows1252BytesInTableLines) {
  const std::string table = std::string(Header) +
                            // A name of NUL, umlauts and sharp s: sent as blanks.
                            "M; ;001;FM ;14550000;        ;   ;A\0B\xE4\xDF\xFC"s + "Z;*\r\n" +
                            // A NUL ends no text: "USB" followed by NUL is not USB.
                            "\0; ;002;USB\0;01420000;        ;   ;        ; \r\n"s +
                            // A NUL inside the frequency cuts the number short: out of range.
                            "M; ;003;FM ;1455\0"s + "0000;        ;   ;        ; \r\n" +
                            // A line of nothing but NUL bytes is no row.
                            std::string(40, '\0') + "\r\n";
  fakes::WriteFile("FT_BYTES.CSV", table);
  EXPECT_FALSE(Upload("FT_BYTES.CSV"));

  const std::string name = "A B   Z ";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(StoredByte(1, 20 + i), name[i]) << i;
  EXPECT_EQ(StoredByte(1, 0), 0x85);  // named, n mark, FM
  EXPECT_TRUE(MarkedInUse(1));
  EXPECT_EQ(StoredByte(2, 0) & 0x07, FmModeCode);
  EXPECT_TRUE(MarkedInUse(2));
  EXPECT_FALSE(MarkedInUse(3));
  EXPECT_EQ(radio.frames.size(), 2u * 15u);
  ASSERT_EQ(window.messages.size(), 1u);  // the two refused lines, reported once
  EXPECT_NE(window.messages[0].find("2 Zeilen"), std::string::npos) << window.messages[0];
}

// Root writes through folder permissions, so an unwritable folder is simulated: the file's name
// taken by a link to /dev/full (every write fails as on a full disk), by a folder, or a file
// size limit reached in the middle of the table.
TEST_F(BadFilesTest, UnwritableWorkingFolderForTheReadoutAndTheSettings) {
  struct Case {
    const char* what;
    void (*prepare)();
    bool someRowsWritten;
  } const cases[] = {
      {"all names linked to /dev/full",
       [] {
         std::filesystem::create_symlink("/dev/full", SettingsFileName);
         std::filesystem::create_symlink("/dev/full", "KANALKIT.CSV");
       },
       false},
      {"a folder named like the settings, the table on a full disk",
       [] {
         std::filesystem::create_directory(SettingsFileName);
         std::filesystem::create_symlink("/dev/full", "KANALKIT.CSV");
       },
       false},
      {"the disk fills after a few rows",
       [] {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 1000;
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (int n = 1; n <= 30; ++n) radio.memory[ChannelUsedLocation(n).address + 1] = 0xFF;
    State().PortNumber = 1;
    State().CatSpeed = "9600";
    State().PortChosen = State().SpeedChosen = State().SettingsChanged = true;
    c.prepare();
    bool ended = EndsProgram([] {
      PrepareLink();
      ReadAllChannels();
    });
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_TRUE(ended);
    ASSERT_FALSE(window.messages.empty());
    EXPECT_NE(window.messages.back().find("KANALKIT.CSV"), std::string::npos);
    EXPECT_EQ(window.messageIcons.back(), MessageIcon::Stop);
    EXPECT_FALSE(Port().PortOpen);  // the end sequence ran
    if (c.someRowsWritten) {
      // The readout stops at the row that could not be written: no reads for later channels.
      EXPECT_GT(radio.frames.size(), 0u);
      EXPECT_LT(radio.frames.size(), 30u * 29u);
      const std::string table = fakes::ReadFile("KANALKIT.CSV");
      EXPECT_EQ(table.substr(0, std::string(TableHeader).size()), TableHeader);
      EXPECT_LE(table.size(), 1000u);
    } else {
      EXPECT_TRUE(radio.frames.empty());
    }
  }
}

}  // namespace
}  // namespace kanalkit
