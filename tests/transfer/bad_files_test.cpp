// Tables a user may feed the upload by mistake: a line far longer than any row, and lines with
// NUL and Windows-1252 bytes.
#include <algorithm>
#include <filesystem>
#include <string>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "fakes/results.h"
#include "text/bounded_line_reader.h"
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
    CatLink link(radio, clock, nullptr);
    EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
    InputFile file;
    EXPECT_EQ(fakes::ReasonOf(OpenTableSource(name, file)), "");
    return SendAllChannels(link, file, SurveyTableFile(name), view);
  }
};

// A view that keeps only the longest line it was given.
class LongestLineView : public TransferView {
 public:
  void WriteLine(std::string_view text) override {
    ++lineCount;
    longest = std::max(longest, text.size());
  }
  void SetStatus(std::string_view) override {}
  std::optional<int> TakeKey() override { return std::nullopt; }
  long lineCount = 0;
  std::size_t longest = 0;
};

// A line longer than any row is refused without being held (its memory is measured in
// bench/files_bench.sh); the rows around it are sent.
TEST_F(BadTablesTest, ALineLongerThanAnyRowIsRefusedAndTheRowsAroundItAreSent) {
  const std::string table = std::string(Header) +
                            "M; ;005;FM ;14550000;      -R;   ;ERSTE   ; \r\n" +
                            "M; ;007;FM ;14550000;        ;   ;" + std::string(10u << 20, 'x') +
                            "\r\n" + "M; ;006;USB;01420000;        ;   ;LETZTE  ; \r\n";
  fakes::WriteFile("FT_LONG.CSV", table);
  LongestLineView view;
  const TransferOutcome outcome = Upload("FT_LONG.CSV", view);
  EXPECT_EQ(outcome.end, TransferEnd::Done);
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_EQ(outcome.refused[0].line, 3);
  EXPECT_EQ(outcome.refused[0].reason, "Zeile zu lang");
  EXPECT_LE(view.longest, TableLineLimit);
  EXPECT_EQ(view.lineCount, 4 + 1);  // the four lines and the refusal
  EXPECT_TRUE(MarkedInUse(radio, 5));
  EXPECT_TRUE(MarkedInUse(radio, 6));
  EXPECT_FALSE(MarkedInUse(radio, 7));
  EXPECT_EQ(StoredByte(radio, 6, 20), 'L');
}

TEST_F(BadTablesTest, NulAndWindows1252BytesInTableLines) {
  const std::string table = std::string(Header) +
                            // A name of NUL, an accent and a control byte: sent as blanks.
                            "M; ;001;FM ;14550000;        ;   ;A\0B\xE9\x02\x1F"s + "Z;*\r\n" +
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
  // The maps, then channel 1 alone, without a clearing map write, into its slot never filled.
  EXPECT_EQ(radio.frames.size(), 28u + 28u + 20u);
  ASSERT_EQ(outcome.refused.size(), 3u);
  EXPECT_EQ(outcome.refused[0].line, 3);
  EXPECT_EQ(outcome.refused[0].reason, "Mod unbekannt: USB\0"s);
  EXPECT_EQ(outcome.refused[1].line, 4);
  EXPECT_EQ(outcome.refused[1].reason, "Frequenz außerhalb 10000 bis 47000000");
  EXPECT_EQ(outcome.refused[2].line, 5);
  EXPECT_EQ(outcome.refused[2].reason, "weniger als neun Felder");
}

}  // namespace
}  // namespace kanalkit
