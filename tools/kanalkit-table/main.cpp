// kanalkit-table: the channel table without a radio. `check` shows what an upload of a table
// will do, `from-chirp` and `to-chirp` move channel lists between CHIRP's CSV and the table.
//   kanalkit-table check TABLE [--radio KANALKIT.CSV [--mem KANALKIT.MEM]]
//   kanalkit-table from-chirp CHIRP.csv [-o FT_NAME.CSV] [--first N] [--mem KANALKIT.MEM]
//   kanalkit-table to-chirp TABLE [-o out.csv] [--mem KANALKIT.MEM]
//   kanalkit-table diff A B [--mem A.MEM]     (A and B: tables, record files or CHIRP images)
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversions.h"
#include "held_settings.h"
#include "memory_diff.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_columns.h"
#include "report.h"
#include "table_check.h"
#include "table_diff.h"
#include "text/cp1252.h"

namespace kanalkit {
namespace {

constexpr int ExitOk = 0;
constexpr int ExitSomeRows = 1;  // check: a row is refused; conversions: a line left out
constexpr int ExitNoFile = 2;    // nothing could be read or written, or a wrong command line

// Run prints it through FitColumns. The exit codes at its end restate ExitOk, ExitSomeRows and
// ExitNoFile and have to change with them.
constexpr const char* ToolHelp =
    "Aufruf: kanalkit-table BEFEHL [Optionen] DATEI\n"
    "Die Kanaltabelle von kanalkit ohne Funkgerät; nichts wird gesendet, kein Port geöffnet.\n"
    "\n"
    "Befehle:\n"
    "  check TABELLE        was ein Senden von TABELLE tut, Zeile für Zeile, und was das\n"
    "                       Funkgerät danach hält\n"
    "  from-chirp CHIRP.csv eine Tabelle (FT_*.CSV) aus einer CHIRP-CSV-Kanalliste\n"
    "  to-chirp TABELLE     eine CHIRP-CSV-Kanalliste aus einer Tabelle\n"
    "  diff A B             was ein Senden der Tabelle B (oder ein Wiederherstellen des\n"
    "                       CHIRP-Abbilds B) gegenüber der Auslesung A ändert\n"
    "\n"
    "  --help               dieser Text; \"kanalkit-table BEFEHL --help\" für einen Befehl\n"
    "  --version            die Version\n"
    "\n"
    "Rückgabewert: 0 alles in Ordnung; 1 Zeilen abgewiesen (check) oder ausgelassen\n"
    "(Umwandlungen) oder ein Kanal ändert sich (diff); 2 eine Datei lässt sich nicht lesen oder "
    "schreiben, die Ausgabe lässt\n"
    "sich nicht schreiben, oder der Aufruf ist falsch.\n";

constexpr const char* CheckHelp =
    "Aufruf: kanalkit-table check TABELLE [--radio KANALKIT.CSV [--mem KANALKIT.MEM]]\n"
    "Liest TABELLE genau so, wie das Senden von kanalkit (Daten > Zum FT857D senden) sie\n"
    "liest, und nennt für jede Zeile: Kanal N schreiben, leer, übersprungen oder abgewiesen\n"
    "mit dem Grund des Sendens; für eine geschriebene Zeile die Felder, die sie schreibt (Mod,\n"
    "Frequenz, Ablage oder Split, Name, wie das Funkgerät ihn zeigt, Marken), und eine Warnung\n"
    "für jeden Unterschied zu dem, was die Zeile verlangt. Nichts wird gesendet.\n"
    "Ohne --radio ist nicht bekannt, was das Funkgerät hält: ein Senden behält bei einem\n"
    "belegten Kanal mit gleicher Frequenz alles, wofür die Tabelle keine Spalte hat.\n"
    "\n"
    "  --radio KANALKIT.CSV  die Auslesung des Funkgeräts: je Kanal, was ein Senden schreibt,\n"
    "                        unverändert lässt und löscht, mit denselben Zahlen wie diff und\n"
    "                        das Fenster des Sendens; ihre belegten Kanäle ohne Zeile werden\n"
    "                        genannt. Mit ihrer Speicherdatei (KANALKIT.MEM daneben, nur wenn\n"
    "                        die Auslesung unverändert ist) auch, was über die Spalten hinaus\n"
    "                        zurückgesetzt wird (Töne, Schritte, Ablage)\n"
    "  --mem DATEI           die Speicherdatei der Auslesung, auch wenn sie nicht zu ihr gehört\n"
    "\n"
    "Rückgabewert: 0 keine Zeile abgewiesen, 1 eine Zeile abgewiesen, 2 eine Datei lässt\n"
    "sich nicht lesen oder die Ausgabe nicht schreiben.\n";

// The default target named under -o is built in RunConversion; the two must agree.
constexpr const char* FromChirpHelp =
    "Aufruf: kanalkit-table from-chirp CHIRP.csv [-o FT_NAME.CSV] [--first N] [--mem DATEI]\n"
    "Schreibt eine kanalkit-Tabelle (die Kopfzeile und Zeilen von 44 Zeichen, CR LF) aus einer\n"
    "CHIRP-CSV-Kanalliste. Die Spalten werden an ihren Namen erkannt; Location 1 bis 210 ist\n"
    "der Kanal.\n"
    "\n"
    "  -o DATEI    die zu schreibende Tabelle (sonst FT_ und der Name der Liste in\n"
    "              Großbuchstaben, .CSV, im aktuellen Ordner); nie die Eingabe selbst\n"
    "  --first N   die Kanäle N, N+1, ... in der Reihenfolge der Datei nummerieren statt nach\n"
    "              Location (für Listen von Funkgeräten, die ab 0 zählen)\n"
    "  --mem DATEI die Speicherdatei der Auslesung (KANALKIT.MEM) des Funkgeräts, für das die\n"
    "              Tabelle ist: hält es einen Kanal auf derselben Frequenz, wird eine Ablage,\n"
    "              die er schon hat, -R oder +R (das Senden behält sie), und ein Name, den\n"
    "              CHIRP nicht zeigt (Namensanzeige aus), bleibt in der Zeile\n"
    "\n"
    "Zeilen, die kein Kanal werden können, werden mit ihrer Zeilennummer genannt und\n"
    "ausgelassen; eine Warnung, die sich wiederholt, steht einmal da, mit ihrer Anzahl.\n"
    "Rückgabewert: 0 jede Zeile umgewandelt, 1 Zeilen ausgelassen, 2 keine Tabelle geschrieben.\n";

// Exit code 1 stands for a difference found, not for a failure, so a script can ask whether B
// would change anything.
constexpr const char* DiffHelp =
    "Aufruf: kanalkit-table diff A B [--mem A.MEM]\n"
    "Was ein Senden der Tabelle B gegenüber der letzten Auslesung A (KANALKIT.CSV oder\n"
    "KANALKIT.BAK) ändert, Kanal für Kanal: Frequenz, Mod, Duplex (Ablage oder Split), Name,\n"
    "n- und s-Marke; neue Kanäle und Kanäle, die gelöscht werden. Beide Tabellen werden gelesen,\n"
    "wie das Senden sie liest. Kanäle ohne Zeile in B lässt ein Senden, wie sie sind; sie\n"
    "werden nur gezählt.\n"
    "Liegt neben A die Speicherdatei seiner Auslesung (KANALKIT.MEM neben KANALKIT.CSV,\n"
    "KANALKIT.BAK.MEM neben KANALKIT.BAK), nennt diff für jeden Kanal, dessen Frequenz B\n"
    "ändert, was das Senden dabei zurücksetzt: Ton und Tonsquelch, Schritte, Ablage, IPO,\n"
    "ATT, Schmalfilter und Bits ohne bekannte Bedeutung. Mehrere Zeilen eines Kanals zählen\n"
    "wie beim Senden: nacheinander. Die Summe nennt dieselben Zahlen wie das Fenster des\n"
    "Sendens.\n"
    "\n"
    "A oder B darf auch ein CHIRP-Abbild (DATEI.img, etwa KANALKIT.img von kanalkit --image)\n"
    "oder eine Speicherdatei (KANALKIT.MEM) sein. Ist B eines, nennt diff, was\n"
    "kanalkit --restore B ändert: jedes Feld jedes Kanals, Töne, DCS-Codes, Ablagen,\n"
    "Schritte und Filter eingeschlossen, neue und gelöschte Kanäle; A ist dann ein Abbild,\n"
    "eine Speicherdatei oder eine Tabelle mit der Speicherdatei ihrer Auslesung.\n"
    "\n"
    "  --mem DATEI die Speicherdatei der Auslesung A, auch wenn sie nicht zu A gehört\n"
    "\n"
    "Rückgabewert: 0 ein Senden (Wiederherstellen) von B ändert nichts, 1 es ändert etwas, 2 eine "
    "Datei\n"
    "lässt sich nicht lesen oder die Ausgabe nicht schreiben.\n";

// The "-chirp.csv" default is likewise built in RunConversion, and the rule for a record file
// beside the table is the one MemoryForTable applies.
constexpr const char* ToChirpHelp =
    "Aufruf: kanalkit-table to-chirp TABELLE [-o out.csv] [--mem KANALKIT.MEM]\n"
    "Schreibt eine CHIRP-CSV-Kanalliste aus einer kanalkit-Tabelle (KANALKIT.CSV aus einer\n"
    "Auslesung), eine Zeile für jeden Kanal, den das Senden schreiben würde, Location =\n"
    "Kanalnummer, so wie die Zeile ihn beschreibt.\n"
    "Töne, DCS-Codes, Ablagen und Schritte, für die die Tabelle keine Spalte hat, kommen aus\n"
    "der Speicherdatei der Auslesung (KANALKIT.MEM neben KANALKIT.CSV), so wie ein Senden der\n"
    "Tabelle sie im Funkgerät ließe; ohne sie sind diese Spalten neutral.\n"
    "\n"
    "  -o DATEI    die zu schreibende Liste (sonst der Name der Tabelle mit -chirp.csv, im\n"
    "              aktuellen Ordner); nie die Eingabe selbst\n"
    "  --mem DATEI die Speicherdatei einer Auslesung, auch wenn sie nicht zu TABELLE gehört\n"
    "              (sonst nur die neben TABELLE, und nur, wenn TABELLE unverändert ist)\n"
    "\n"
    "Rückgabewert: 0 jede Zeile umgewandelt, 1 Zeilen ausgelassen, 2 keine Liste geschrieben.\n";

// Messages and reports go out through WriteReport: right in a console window on Windows, UTF-8
// when redirected.
void Print(std::FILE* to, std::string_view text) {
  (void)WriteReport(to == stderr ? ConsoleStream::Error : ConsoleStream::Output, text);
}

// Gives the exit code back, so a caller can report and leave in one statement. The problem comes
// without a full stop or line end; both the prefix and the line end are added here.
int Usage(const std::string& problem) {
  Print(stderr, "kanalkit-table: " + problem + "\n\"kanalkit-table --help\" zeigt die Aufrufe.\n");
  return ExitNoFile;
}

// The system's reason in German, as the program gives it, in UTF-8 for the terminal.
std::string Reason(int errorNumber) { return ErrorReason(errorNumber); }

// Every command's report goes to standard output; one that could not be written all is a
// failure of the command, never a silent success.
int ReportWritten(ReportSink& out, int status) {
  // Finish tells whether the whole report got out. If it did not, the status the command had
  // reached is dropped, even ExitOk, and ExitNoFile takes its place.
  if (const SystemResult finished = out.Finish(); !finished) {
    Print(stderr, "kanalkit-table: Standardausgabe: " + Reason(finished.error().number) + "\n");
    return ExitNoFile;
  }
  return status;
}

// "lists/pmr.csv" gives "pmr.csv"; a path without a slash comes back whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot, so "a.b.csv" gives "a.b". A dot in first place is no extension: ".csv"
// stays ".csv" instead of leaving an empty name.
std::string Stem(const std::string& path) {
  std::string base = BaseName(path);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

// Opens a plain file for reading; a device or a folder read as a list would never end.
bool OpenInput(const std::string& path, InputFile& file) {
  const SystemResult opened = file.Open(path);
  if (opened) return true;
  // The message is printed here, so callers only have to return ExitNoFile.
  Print(stderr, "kanalkit-table: " + path +
                    ": kann nicht gelesen werden: " + Reason(opened.error().number) + "\n");
  return false;
}

// The whole text replaces the target only once it is complete (the program's own atomic
// write): an interrupted run never leaves half a table. The input is never the target.
bool WriteBeside(const std::string& target, const std::string& input, const std::string& text,
                 std::string& error) {
  if (FileExists(target)) {
    // Links are followed, so a link that leads to the input is caught as well as the same name
    // spelled another way; replacing it would cost the user the source list.
    if (IsSameFile(target, input, Links::Followed)) {
      error = "ist die Eingabedatei; mit -o einen anderen Namen wählen";
      return false;
    }
    // Comes after the input test, so an input named as its own target gets the more useful
    // message. A folder or a device under that name must not be replaced.
    if (!IsRegularFile(target)) {
      error = "gibt es schon, und es ist keine gewöhnliche Datei";
      return false;
    }
  }
  if (const SystemResult written = WriteFileAtomically(target, text); !written) {
    error = Reason(written.error().number);
    return false;
  }
  return true;
}

// Filled by Run and then only read. Run's parser takes --first and --mem for every command, so
// each command has to turn away what it cannot use.
struct Arguments {
  std::string command;
  // In the order given on the command line; diff takes the first as A and the second as B.
  std::vector<std::string> files;
  std::string output;
  std::string radio;
  std::string memory;  // --mem
  // Empty when the option was not given, which keeps an absent --first apart from --first 0.
  std::optional<int> first;
  bool help = false;
};

int RunCheck(const Arguments& args) {
  if (args.files.size() != 1) return Usage("check braucht eine TABELLE");
  // The parser lets --first through for check, so without this test it would be ignored in
  // silence.
  if (!args.output.empty() || args.first) return Usage("check nimmt kein -o und kein --first");
  const std::string& path = args.files[0];
  // Read twice, as the upload reads it: first which row decides each channel.
  InputFile first;
  if (!OpenInput(path, first)) return ExitNoFile;
  // The survey uses up this stream, so the file is opened a second time below for CheckTable to
  // read from its start.
  const TableSurvey survey = SurveyTable(first);
  first.Close();
  InputFile file;
  if (!OpenInput(path, file)) return ExitNoFile;
  InputFile radio;
  // Opened ahead of the report, so a readout that cannot be read ends the command before anything
  // goes to standard output.
  if (!args.radio.empty() && !OpenInput(args.radio, radio)) return ExitNoFile;
  if (args.radio.empty() && !args.memory.empty()) return Usage("--mem gehört zu --radio");
  ReportSink out(ConsoleStream::Output);
  std::optional<ChannelMemoryImage> memory;
  if (!args.radio.empty()) {
    // MemoryForTable works from the path and opens the readout itself, so the stream in radio
    // still stands at its start when CheckTable gets it.
    const Result<TableMemory> held = MemoryForTable(args.radio, args.memory);
    if (!held) {
      Print(stderr, "kanalkit-table: " + held.error() + "\n");
      return ExitNoFile;
    }
    // Written ahead of the report, so the reader knows from the start which records the statements
    // below rest on, or why none were used.
    if (!held->note.empty()) out.Write(args.radio + ": " + held->note + "\n");
    memory = held->memory;
  }
  // A null radio says that nothing is known of what the radio holds; a null memory says that only
  // the columns of the readout are known. Both pointers lead to locals of this function, which
  // outlive the call.
  const CheckSummary summary =
      CheckTable(file, survey, path, out, args.radio.empty() ? nullptr : &radio, args.radio,
                 memory ? &*memory : nullptr);
  return ReportWritten(out, summary.refused > 0 ? ExitSomeRows : ExitOk);
}

// There are two routes. With an image or record file as B the two sides are compared as memories
// by DiffMemories. With a table as B, DiffTables compares two tables, and an A that is a memory is
// first turned into the table its readout would give. In both routes A's records end up in memoryA
// where they are known.
int RunDiff(const Arguments& args) {
  if (args.files.size() != 2) return Usage("diff braucht zwei Dateien: die Auslesung A und B");
  if (!args.output.empty() || args.first) return Usage("diff nimmt kein -o und kein --first");
  const std::string& a = args.files[0];
  const std::string& b = args.files[1];
  const DiffFileKind kindA = KindOfDiffFile(a);
  const DiffFileKind kindB = KindOfDiffFile(b);
  // An image or record file as A already holds its records, so a second source for them would
  // contradict it.
  if (kindA != DiffFileKind::Table && !args.memory.empty())
    return Usage("--mem gehört zu einer Tabelle A, nicht zu " + a);
  ReportSink out(ConsoleStream::Output);
  std::optional<MemorySide> memoryA;
  std::string note;
  if (kindA != DiffFileKind::Table) {
    if (Result<MemorySide> side = ReadMemorySide(a, kindA)) {
      memoryA = std::move(*side);
    } else {
      // Kept rather than printed at once; the test for a missing memoryA below prints it and ends
      // the command.
      note = side.error();
    }
  } else {
    // Fails only for a file named with --mem. An unusable file beside A merely leaves the records
    // out and says so in the note.
    const Result<TableMemory> held = MemoryForTable(a, args.memory);
    if (!held) {
      Print(stderr, "kanalkit-table: " + held.error() + "\n");
      return ExitNoFile;
    }
    if (!held->note.empty()) out.Write(a + ": " + held->note + "\n");
    // Refers into held, so it is valid only within this block; memoryA carries the records
    // further.
    const std::optional<ChannelMemoryImage>& records = held->memory;
    if (records) memoryA = MemorySideOf(*records);
    // Without the record file, what B would restore cannot be set against anything.
    if (!records && kindB != DiffFileKind::Table) {
      note = a +
             ": ohne die Speicherdatei seiner Auslesung (KANALKIT.MEM neben KANALKIT.CSV, "
             "oder --mem) ist nicht bekannt, was das Funkgerät hält; ein CHIRP-Abbild oder eine "
             "Speicherdatei als A nennt es";
    } else {
      note.clear();
    }
  }
  // Two tables can be compared by their columns alone, so an empty memoryA is accepted for that
  // pair only. For the other pairs this test is what allows memoryA to be dereferenced below.
  if (!memoryA && (kindA != DiffFileKind::Table || kindB != DiffFileKind::Table)) {
    Print(stderr, "kanalkit-table: " + note + "\n");
    return ExitNoFile;
  }
  if (kindB != DiffFileKind::Table) {
    const Result<MemorySide> memoryB = ReadMemorySide(b, kindB);
    if (!memoryB) {
      Print(stderr, "kanalkit-table: " + memoryB.error() + "\n");
      return ExitNoFile;
    }
    const MemoryDiffSummary summary = DiffMemories(*memoryA, a, *memoryB, b, out);
    // Empty channels that a restore writes anew count as a change too: with changed at 0 and
    // emptyRewritten at 3 the command returns 1.
    return ReportWritten(out,
                         summary.changed > 0 || summary.emptyRewritten > 0 ? ExitSomeRows : ExitOk);
  }
  InputFile after;
  if (!OpenInput(b, after)) return ExitNoFile;
  // A memory file as A stands for the table a readout of it writes, with its records.
  InputFile beforeFile;
  // ReadoutTableOf is called only when A is not a table, and then the test above has made sure of
  // memoryA. For a table the source stays empty and unused.
  StringSource beforeText(kindA != DiffFileKind::Table ? ReadoutTableOf(*memoryA) : "");
  if (kindA == DiffFileKind::Table && !OpenInput(a, beforeFile)) return ExitNoFile;
  // The casts give both branches one type; the two sources are different classes and the
  // conditional cannot choose between them otherwise.
  ByteSource& before = kindA == DiffFileKind::Table ? static_cast<ByteSource&>(beforeFile)
                                                    : static_cast<ByteSource&>(beforeText);
  std::optional<ChannelMemoryImage> records;
  // For two tables without a usable record file, records stays empty and DiffTables is given null.
  if (memoryA) records = RecordImageOf(*memoryA);
  const DiffSummary summary = DiffTables(before, a, after, b, records ? &*records : nullptr, out);
  // A read can break off in the middle of a table and look like its end, so both files are asked
  // after the comparison. If both failed, A is the one named.
  if (beforeFile.ErrorNumber() != 0 || after.ErrorNumber() != 0) {
    Print(stderr, "kanalkit-table: " + (beforeFile.ErrorNumber() != 0 ? a : b) + ": " +
                      Reason(beforeFile.ErrorNumber() != 0 ? beforeFile.ErrorNumber()
                                                           : after.ErrorNumber()) +
                      "\n");
    return ExitNoFile;
  }
  return ReportWritten(out, summary.changed > 0 ? ExitSomeRows : ExitOk);
}

// Both directions share the same path: open the input, find the records, convert in memory, make
// sure of the report, and only then write the target. So a failure at an earlier step leaves an
// existing target as it was.
int RunConversion(const Arguments& args) {
  const bool fromChirp = args.command == "from-chirp";
  if (args.files.size() != 1) {
    return Usage(args.command + (fromChirp ? " braucht eine CHIRP.csv" : " braucht eine TABELLE"));
  }
  if (!fromChirp && args.first) return Usage("--first gehört zu from-chirp");
  if (!args.radio.empty()) return Usage("--radio gehört zu check");
  const std::string& path = args.files[0];
  std::string target = args.output;
  if (target.empty()) {
    // Stem drops the folder, so the result lands in the current one: "lists/pmr.csv" becomes
    // "FT_PMR.CSV", and "KANALKIT.CSV" becomes "KANALKIT-chirp.csv".
    target = fromChirp ? "FT_" + AsciiUpper(Stem(path)) + ".CSV" : Stem(path) + "-chirp.csv";
  }
  InputFile file;
  if (!OpenInput(path, file)) return ExitNoFile;
  ReportSink out(ConsoleStream::Output);
  std::optional<ChannelMemoryImage> memory;
  // Here the records describe the radio the new table is meant for, not the input, so there is no
  // table they could belong to. They are loaded directly, and without --mem none are looked for.
  if (fromChirp && !args.memory.empty()) {
    const Result<ChannelMemoryImage> read = LoadRecordFile(args.memory);
    if (!read) {
      Print(stderr, "kanalkit-table: " + args.memory + ": " + read.error() + "\n");
      return ExitNoFile;
    }
    memory = *read;
  }
  if (!fromChirp) {
    // For to-chirp the input is a table, so its own record file is found beside it when --mem is
    // not given.
    const Result<TableMemory> held = MemoryForTable(path, args.memory);
    if (!held) {
      Print(stderr, "kanalkit-table: " + held.error() + "\n");
      return ExitNoFile;
    }
    if (!held->note.empty()) out.Write(path + ": " + held->note + "\n");
    memory = held->memory;
  }
  // Findings about single rows go to the sink as the conversion runs, while the finished list is
  // held in conversion.output until it is known to be whole. The pointer to memory must stay valid
  // for the length of the call.
  const Conversion conversion =
      fromChirp
          ? FromChirp(file, path, FromChirpOptions{args.first, memory ? &*memory : nullptr}, &out)
          : ToChirp(file, path, &out, memory ? &*memory : nullptr);
  file.Close();
  if (conversion.fatal) {
    // A fatal conversion gives its reason in report and has no list to write. The sink is still
    // finished, as it may already hold a note or warnings.
    Print(stderr, conversion.report);
    return ReportWritten(out, ExitNoFile);
  }
  // A report that did not reach its reader must not be taken for one that said nothing.
  if (!out.Finish()) return ReportWritten(out, ExitNoFile);
  std::string error;
  // The error text has no path of its own, so the target is put in front of it here.
  if (!WriteBeside(target, path, conversion.output, error)) {
    Print(stderr, "kanalkit-table: " + target + ": " + error + "; nichts geschrieben\n");
    return ExitNoFile;
  }
  std::string summary = path + ": " + Counted(conversion.rowsRead, "Zeile", "Zeilen") +
                        " gelesen, " + Counted(conversion.written, "Kanal", "Kanäle") + " nach " +
                        target + " geschrieben, " + std::to_string(conversion.leftOut) +
                        " ausgelassen";
  // Rows without a channel are named apart from the rows left out, since they do not lead to exit
  // code 1.
  if (conversion.empty > 0) summary += ", " + std::to_string(conversion.empty) + " ohne Kanal";
  summary += "; " + Counted(conversion.warnings, "Warnung", "Warnungen") + "\n";
  // The sink was already finished once before the target was written. The ReportWritten at the end
  // finishes it again, so that a summary that could not be written is noticed too.
  out.Write(summary);
  if (fromChirp) {
    const std::string base = BaseName(target);
    // The prefix must match exactly, while the ending is compared in capitals: "FT_pmr.csv" passes
    // and "pmr.csv" gets the hint. A name shorter than four characters is compared from its start,
    // which keeps the subtraction from wrapping round.
    if (base.substr(0, 3) != "FT_" ||
        AsciiUpper(base.substr(base.size() >= 4 ? base.size() - 4 : 0)) != ".CSV") {
      out.Write(
          "Hinweis: der Dateidialog des Sendens zeigt zuerst nur Dateien namens FT_*.CSV;\n"
          "die anderen Tabellen unter \"Alle Tabellen\".\n");
    }
  }
  // The table has been written at this point; exit code 1 only says that it lacks some of the
  // input's rows.
  return ReportWritten(out, conversion.leftOut > 0 ? ExitSomeRows : ExitOk);
}

// Reads the command first, then its options and files in whatever order they come, and hands them
// to one of the three Run functions. Errors in the command line end here with Usage, before a file
// is opened.
int Run(int argc, char** argv) {
  if (argc < 2) return Usage("kein Befehl");
  Arguments args;
  args.command = argv[1];
  ReportSink out(ConsoleStream::Output);
  if (args.command == "--help" || args.command == "-h") {
    out.Write(FitColumns(ToolHelp));
    return ReportWritten(out, ExitOk);
  }
  if (args.command == "--version") {
    out.Write("kanalkit-table " KANALKIT_VERSION "\n");
    return ReportWritten(out, ExitOk);
  }
  // Doubles as the list of known commands: a null help text means that the command does not exist.
  // A new command needs its entry here as well as a branch at the end.
  const char* help = args.command == "check"        ? CheckHelp
                     : args.command == "from-chirp" ? FromChirpHelp
                     : args.command == "to-chirp"   ? ToChirpHelp
                     : args.command == "diff"       ? DiffHelp
                                                    : nullptr;
  if (help == nullptr) return Usage("unbekannter Befehl \"" + args.command + "\"");
  const bool conversion = args.command == "from-chirp" || args.command == "to-chirp";
  // Starts behind the program name and the command. An option that takes a value moves i on
  // itself, so the value is not read as an option or a file. An option given twice keeps its last
  // value.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so an unknown option next to --help is still reported as an error.
      args.help = true;
    } else if (conversion && (arg == "-o" || arg == "--output")) {
      if (++i >= argc) return Usage(arg + " braucht einen Dateinamen");
      args.output = argv[i];
    } else if (arg == "--mem") {
      if (++i >= argc) return Usage("--mem braucht eine Speicherdatei");
      args.memory = argv[i];
    } else if (args.command == "check" && arg == "--radio") {
      if (++i >= argc) return Usage("--radio braucht die Auslesung KANALKIT.CSV");
      args.radio = argv[i];
    } else if (arg == "--first") {
      if (++i >= argc) return Usage("--first braucht eine Zahl");
      const std::string_view text = argv[i];
      int n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      // The whole text has to be used up: "12x" stops early and is refused, as are "+5" and a
      // number too large for int. "-5" is a whole number and passes, so the range is not settled
      // here.
      if (ec != std::errc() || end != text.data() + text.size()) {
        return Usage("--first braucht eine ganze Zahl, nicht \"" + std::string(text) + "\"");
      }
      args.first = n;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not come here and is taken as a file name. A file whose name starts with a
      // dash can be given as "./-name".
      return Usage("unbekannte Option \"" + arg + "\" für " + args.command);
    } else {
      args.files.push_back(arg);
    }
  }
  // Comes before the commands count their files, so "check --help" works without a table.
  if (args.help) {
    out.Write(FitColumns(help));
    return ReportWritten(out, ExitOk);
  }
  if (args.command == "diff") return RunDiff(args);
  return conversion ? RunConversion(args) : RunCheck(args);
}

}  // namespace
}  // namespace kanalkit

int main(int argc, char** argv) {
  // Done before anything is printed, since the mode of the streams has to be set ahead of the
  // first output.
  kanalkit::UseBinaryStandardStreams();
  // File names as the file functions take them (UTF-8 on Windows, whatever the code page).
  std::vector<std::string> arguments = kanalkit::ProgramArguments(argc, argv);
  // Run expects the usual layout with the command at index 1, so the program name goes in front of
  // the converted arguments.
  std::vector<char*> pointers{argv[0]};
  // The pointers lead into the strings of arguments, which must therefore stay unchanged and alive
  // until Run returns.
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // The closing null pointer is not counted: for "check KANALKIT.CSV" there are four pointers and
  // Run is given 3.
  return kanalkit::Run(static_cast<int>(pointers.size() - 1), pointers.data());
}
