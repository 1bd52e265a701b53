// Tables a user may feed the upload by mistake: one far larger than memory should hold, and
// lines with NUL and Windows-1252 bytes.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

using namespace std::string_literals;
using fakes::MarkedInUse;
using fakes::StoredByte;

constexpr const char* Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";

class BadTablesTest : public fakes::FakesTest {
 protected:
  // Sends the named table over a link opened on COM1, as the shell does.
  TransferOutcome Upload(const std::string& name, TransferView& view) {
    CatLink link(radio, clock, window, nullptr);
    EXPECT_EQ(link.Open({1, 9600}).status, OpenStatus::Ok);
    InputFile file;
    EXPECT_EQ(OpenTableSource(name, file), "");
    return SendAllChannels(link, file, CountLines(name), view);
  }
};

// A view that keeps no lines, so that only the upload's own memory shows in the process size.
class ForgetfulView : public TransferView {
 public:
  void WriteLine(std::string_view) override { ++lineCount; }
  void SetStatus(std::string_view text) override { lastStatus = text; }
  std::optional<int> TakeKey() override { return std::nullopt; }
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

TEST_F(BadTablesTest, HundredMegabyteTableIsStreamedNotHeld) {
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

  ForgetfulView lean;
  const long before = PeakResidentKilobytes();
  EXPECT_EQ(Upload("FT_HUGE.CSV", lean).end, TransferEnd::Done);
  const long growth = PeakResidentKilobytes() - before;

  // The header, the rows and blank lines: every line shown, none kept.
  EXPECT_EQ(lean.lineCount, 1 + 1 + BlankLines + 1);
  EXPECT_EQ(radio.frames.size(), 2u * 15u);  // the two rows, and nothing for the blank lines
  EXPECT_TRUE(MarkedInUse(radio, 5));
  EXPECT_TRUE(MarkedInUse(radio, 6));
  EXPECT_EQ(StoredByte(radio, 6, 20), 'L');
  // Holding the file, or even one line per row, would take more than the file's size.
  EXPECT_LT(growth * 1024, fileSize / AllowedShareOfFile)
      << "peak memory grew by " << growth << " KiB";
}

TEST_F(BadTablesTest, NulAndWindows1252BytesInTableLines) {
  const std::string table = std::string(Header) +
                            // A name of NUL, umlauts and sharp s: sent as blanks.
                            "M; ;001;FM ;14550000;        ;   ;A\0B\xE4\xDF\xFC"s + "Z;*\r\n" +
                            // A NUL ends no text: "USB" followed by NUL is no mode.
                            "\0; ;002;USB\0;01420000;        ;   ;        ; \r\n"s +
                            // A NUL inside the frequency cuts the number short: out of range.
                            "M; ;003;FM ;1455\0"s + "0000;        ;   ;        ; \r\n" +
                            // A line of nothing but NUL bytes has no fields.
                            std::string(40, '\0') + "\r\n";
  fakes::WriteFile("FT_BYTES.CSV", table);
  WindowView view(window);
  const TransferOutcome outcome = Upload("FT_BYTES.CSV", view);
  EXPECT_EQ(outcome.end, TransferEnd::Done);

  const std::string name = "A B   Z ";
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(StoredByte(radio, 1, 20 + i), name[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(StoredByte(radio, 1, 0), 0x85);  // named, n mark, FM
  EXPECT_TRUE(MarkedInUse(radio, 1));
  EXPECT_FALSE(MarkedInUse(radio, 2));
  EXPECT_FALSE(MarkedInUse(radio, 3));
  EXPECT_EQ(radio.frames.size(), 14u);  // channel 1 alone, without a clearing map write
  ASSERT_EQ(outcome.refused.size(), 3u);
  EXPECT_EQ(outcome.refused[0].line, 3);
  EXPECT_EQ(outcome.refused[0].reason, "Mod unbekannt: USB\0"s);
  EXPECT_EQ(outcome.refused[1].line, 4);
  EXPECT_EQ(outcome.refused[1].reason,
            "Frequenz au\xDF"
            "erhalb 10000 bis 47000000");
  EXPECT_EQ(outcome.refused[2].line, 5);
  EXPECT_EQ(outcome.refused[2].reason, "weniger als neun Felder");
}

}  // namespace
}  // namespace kanalkit
