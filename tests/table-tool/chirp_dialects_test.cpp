// One CHIRP file per dialect: 21 columns with a byte-order mark and CR LF, 18 columns with
// comments and LF, 17 columns in another order with a line too short.
#include <gtest/gtest.h>

#include <string>

#include "conversions.h"
#include "platform/files.h"

namespace kanalkit {
namespace {

// Converts sample files from disk with FromChirp and checks the outcome of each run against one
// row of expectations. The file is opened through InputFile, the converter returns a Conversion,
// and its output is compared in full while the report is only searched for one note. The three
// counters are tied together: rows written, rows left out and empty rows add up to the rows read,
// as in 2 + 1 + 1 = 4 for the second run of the 18-column file.
struct Dialect {
  const char* file;
  std::optional<int> first;
  const char* rows;  // the table after its header, CR LF each
  int rowsRead;
  int leftOut;
  int empty;
  const char* reported;  // a note that must appear, "" for none
};

TEST(ChirpDialects, EachFileGivesItsTable) {
  // The 18-column file runs twice. Numbered from 1, its Location 0 becomes channel 001 and the
  // later rows move up to 002 and 003; without numbering, Location 0 is left out and the others
  // keep 001 and 002.
  const Dialect dialects[] = {
      {"chirp21_bom_crlf.csv", std::nullopt,
       "M; ;001;FM ;14550000;        ;   ;Anruf 2m;*\r\n"
       "M; ;002;FM ;14562500;      -R;   ;DB0ABC  ;*\r\n"
       "M;*;003;FMN;43905000;      -R;   ;Koeln   ;*\r\n"
       "M; ;004;FM ;43865000;      -R;   ;Ufer, Su;*\r\n"
       "M; ;005;USB; 1420000; 1423000;USB;        ; \r\n",
       5, 0, 0, "Ton oder DCS bei 2, Leistung bei 3, Schritt bei 5, Kommentar bei 1"},
      {"chirp18_comments_lf.csv", 1,
       "M; ;001;FM ;14550000;        ;   ;Simplex ;*\r\n"
       "M; ;002;FM ;14577500;      -R;   ;Q  X    ;*\r\n"
       "M;*;003;FM ; 2960000;      -R;   ;10m FM  ;*\r\n",
       4, 0, 1, "chirp18_comments_lf.csv:5: Warnung: Name"},
      {"chirp18_comments_lf.csv", std::nullopt,
       "M; ;001;FM ;14577500;      -R;   ;Q  X    ;*\r\n"
       "M;*;003;FM ; 2960000;      -R;   ;10m FM  ;*\r\n",
       4, 1, 1, "chirp18_comments_lf.csv:4: Location \"0\" passt nicht"},
      {"chirp17_order_crlf.csv", std::nullopt,
       "M; ;010;CW ;  703000;        ;   ;CW 40m  ;*\r\n"
       "M; ;011;AM ;12150000;        ;   ;Notruf  ;*\r\n"
       "M; ;012;WFM; 9990000;        ;   ;Radio   ;*\r\n"
       "M; ;014;LSB;  365000;        ;   ;        ; \r\n",
       5, 1, 0, "chirp17_order_crlf.csv:5: 15 Felder, wo die Kopfzeile 17 hat; ausgelassen"},
  };
  for (const Dialect& d : dialects) {
    const std::string path = std::string(KANALKIT_TEST_DATA) + "/chirp/" + d.file;
    InputFile file;
    ASSERT_TRUE(file.Open(path)) << path;
    const Conversion conversion = FromChirp(file, d.file, FromChirpOptions{d.first});
    // A fatal conversion ends the whole test, so the dialects after it are not tried.
    ASSERT_FALSE(conversion.fatal) << conversion.report;
    EXPECT_EQ(conversion.output,
              std::string("m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n") + d.rows)
        << d.file;
    EXPECT_EQ(conversion.rowsRead, d.rowsRead) << d.file;
    EXPECT_EQ(conversion.leftOut, d.leftOut) << d.file << "\n" << conversion.report;
    EXPECT_EQ(conversion.empty, d.empty) << d.file;
    // An empty string is found at position 0 of any report, so "" in the table makes this check
    // pass.
    EXPECT_NE(conversion.report.find(d.reported), std::string::npos) << d.file << "\n"
                                                                     << conversion.report;
  }
}

}  // namespace
}  // namespace kanalkit
