/*
 * Converts between the bytes of a radio's memory and a CHIRP image file, which is the raw bytes, a
 * magic and a Base64 trailer of JSON. For writing, MakeChirpImage lays out the bytes and
 * EncodeChirpImage adds the trailer; for reading, DecodeChirpImage finds the model by length and
 * magic, then checks it against what the trailer names. The address functions translate between
 * EEPROM addresses and file offsets, and ChirpImage::At, Channels and RecordImage reach the
 * channel data through them. The JSON reader and the Base64 decoder are strict: they yield nothing
 * rather than part of a result. Refusals of a file come back as German sentences, and no state is
 * shared between calls.
 */
#include "table/chirp_image.h"

#include <algorithm>
#include <map>

#include "text/cp1252.h"

namespace kanalkit {

namespace {

// The length is given because the magic starts with a zero byte, at which a plain C string would
// end. The literal is split after \xff because the "c" of "chirp" is a hex digit and would be
// taken into the escape.
constexpr std::string_view TrailerMagic{
    "\x00\xff"
    "chirp\xee"
    "img\x00\x01",
    13};
static_assert(TrailerMagic.size() == 13);
constexpr std::string_view Vendor = "Yaesu";
constexpr std::array<std::uint8_t, 2> StandardJumperWord{0x70, 0x06};
constexpr std::array<std::uint8_t, 2> UsJumperWord{0x1F, 0x06};
// What the trailer names as the program that wrote the file.
constexpr std::string_view WriterVersion = "kanalkit";

// The position of a character is its six-bit value; the encoder indexes this string and the
// decoder searches it.
constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Used by the JSON reader and by DecodeBase64, which skips the same characters.
bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The top-level string members of a JSON object; other values (numbers, nested objects a newer
// CHIRP may add) are checked and skipped. Nothing on any error.
class JsonMembers {
 public:
  // Keeps a view, not a copy, so the text must outlive this object.
  explicit JsonMembers(std::string_view text) : text_(text) {}

  // Members come back only when the whole text is one well-formed object. Of two string members
  // with the same key the later one wins.
  std::optional<std::map<std::string, std::string>> Read() {
    std::map<std::string, std::string> members;
    Space();
    if (!Take('{')) return std::nullopt;
    Space();
    // The empty object is settled before the loop, so that inside it a key must follow each comma:
    // {"a": "b",} is refused.
    if (!Take('}')) {
      for (;;) {
        Space();
        std::string key;
        if (!String(key)) return std::nullopt;
        Space();
        if (!Take(':')) return std::nullopt;
        Space();
        if (Peek() == '"') {
          std::string value;
          if (!String(value)) return std::nullopt;
          members[key] = value;
        } else if (!Skip(0)) {
          return std::nullopt;
        }
        Space();
        if (Take('}')) break;
        if (!Take(',')) return std::nullopt;
      }
    }
    Space();
    // Anything but white space after the closing brace makes the whole text invalid.
    if (pos_ != text_.size()) return std::nullopt;
    return members;
  }

 private:
  // Bounds the recursion of Skip, so that a deeply nested text cannot exhaust the stack. The
  // member's value has depth 0, and a value at depth 33 is refused.
  static constexpr int MaxDepth = 32;

  // The zero byte at the end of the text matches no case in Skip and ends in Number, which refuses
  // it.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Space() {
    while (pos_ < text_.size() && IsJsonSpace(text_[pos_])) ++pos_;
  }
  // Compares a prefix only; in "truex" the x is left for the caller, which finds neither a comma
  // nor a bracket and fails. pos_ never exceeds the size, so substr cannot throw.
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // Writes one code point in one to four bytes: 0xFC (ü) becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x3C =
  // 0xBC. Surrogates must be joined or refused before, as String does.
  static void PutUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | code >> 6));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | code >> 12));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | code >> 18));
      out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  // Reads exactly four hex digits of either case. On failure pos_ and code may already have moved,
  // which does no harm because the whole read is then given up.
  bool Hex4(unsigned& code) {
    if (pos_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  // Appends the decoded text to out, up to the closing quote. A text that ends before that quote
  // is an error, and out may then hold a part.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // JSON wants control characters escaped. Without the cast, bytes of UTF-8 from 0x80 up would
      // be negative where char is signed, and would be refused here.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            // A low half without a high one before it is no character.
            return false;
          }
          PutUtf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // Takes the run of characters a number can hold and asks that it end in a digit, so a lone "-"
  // or "1." fails. The value itself is not computed.
  bool Number() {
    const std::size_t start = pos_;
    Take('-');
    while (pos_ < text_.size() &&
           ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' ||
            text_[pos_] == 'e' || text_[pos_] == 'E' || text_[pos_] == '+' || text_[pos_] == '-'))
      ++pos_;
    return pos_ > start && text_[pos_ - 1] >= '0' && text_[pos_ - 1] <= '9';
  }
  // Any value, checked for its form only.
  bool Skip(int depth) {
    if (depth > MaxDepth) return false;
    Space();
    std::string ignored;
    switch (Peek()) {
      case '"':
        return String(ignored);
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      case '[':
      case '{': {
        const bool object = Peek() == '{';
        const char close = object ? '}' : ']';
        ++pos_;
        Space();
        // An empty array or object ends here; after this a value must follow each comma.
        if (Take(close)) return true;
        for (;;) {
          Space();
          if (object) {
            if (!String(ignored)) return false;
            Space();
            if (!Take(':')) return false;
          }
          if (!Skip(depth + 1)) return false;
          Space();
          if (Take(close)) return true;
          if (!Take(',')) return false;
        }
      }
      default:
        return Number();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Escapes just the quote and the backslash, which is enough for the constants of this file that
// are passed in. A text with control characters would give invalid JSON.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Written into the trailer but not read back: DecodeChirpImage goes by vendor and model.
std::string ClassName(ImageModel model) {
  return model == ImageModel::Us ? "FT857USRadio" : "FT857Radio";
}

// As CHIRP's own writer lays it out (Python's json.dumps).
std::string TrailerJson(ImageModel model) {
  // Vendor and model must stay the same strings that DecodeChirpImage compares with, or the
  // program would refuse its own images.
  return "{\"rclass\": " + JsonString(ClassName(model)) + ", \"vendor\": " + JsonString(Vendor) +
         ", \"model\": " + JsonString(ImageModelName(model)) +
         ", \"variant\": \"\", \"chirp_version\": " + JsonString(WriterVersion) + "}";
}

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

std::string LengthsText() {
  return "ein CHIRP-Abbild des FT-857/897 hat " + std::to_string(StandardImageLength) +
         " Bytes, des FT-857/897 (US) " + std::to_string(UsImageLength) +
         " Bytes, jeweils ohne den Anhang, den CHIRP dahinter schreibt";
}

}  // namespace

// Replaces the ending .csv in any case and otherwise appends: "tab.Csv" gives "tab.img", "tab.txt"
// gives "tab.txt.img". A name that is nothing but ".csv" counts as having no ending and gives
// ".csv.img".
std::string ImageFileNameOf(std::string_view tableName) {
  const std::string name(tableName);
  if (name.size() > 4 && AsciiUpper(name.substr(name.size() - 4)) == ".CSV")
    return name.substr(0, name.size() - 4) + ".img";
  return name + ".img";
}

std::size_t ImageLengthOf(ImageModel model) {
  return model == ImageModel::Us ? UsImageLength : StandardImageLength;
}

int LastImageAddress(ImageModel model) {
  return EepromAddressOfImageOffset(static_cast<int>(ImageLengthOf(model)) - 1);
}

std::string_view ImageModelName(ImageModel model) {
  return model == ImageModel::Us ? "FT-857/897 (US)" : "FT-857/897";
}

// The first two bytes of an image are the jumper word, which lies apart in the radio; from offset
// 2 on, address and offset differ by a fixed shift.
int EepromAddressOfImageOffset(int offset) {
  return offset < 2 ? JumperWordAt + offset : offset + ImageAddressShift;
}

// The inverse of EepromAddressOfImageOffset. Addresses that the image does not hold give nothing,
// and the upper limit depends on the model.
std::optional<int> ImageOffsetOfEeprom(int address, ImageModel model) {
  if (address == JumperWordAt || address == JumperWordAt + 1) return address - JumperWordAt;
  if (address < ImageSettingsFirst || address > LastImageAddress(model)) return std::nullopt;
  return address - ImageAddressShift;
}

// An explicit choice wins without a look at the jumper word. The second value is false only when
// the word had to decide and matches neither known one; Standard is then a fallback, not a
// finding.
ModelDecision DecideImageModel(std::array<std::uint8_t, 2> jumperWord, ModelChoice choice) {
  switch (choice) {
    case ModelChoice::Us:
      return {ImageModel::Us, true};
    case ModelChoice::NotUs:
      return {ImageModel::Standard, true};
    case ModelChoice::FromJumperWord:
      break;
  }
  if (jumperWord == UsJumperWord) return {ImageModel::Us, true};
  if (jumperWord == StandardJumperWord) return {ImageModel::Standard, true};
  return {ImageModel::Standard, false};
}

// The address must lie in the image of this model: value() throws for one outside it, and at()
// throws when bytes is shorter than the model's length.
std::uint8_t ChirpImage::At(int address) const {
  const std::optional<int> offset = ImageOffsetOfEeprom(address, model);
  return bytes.at(static_cast<std::size_t>(offset.value()));
}

ChannelArea ChirpImage::Channels() const {
  ChannelArea area;
  for (int a = ChannelAreaFirst; a <= ChannelAreaLast; ++a) area.At(a) = At(a);
  return area;
}

ChannelMemoryImage ChirpImage::RecordImage() const {
  const ChannelArea area = Channels();
  ChannelMemoryImage image;
  // The map goes in first because the loop asks this same image which channels are in use. Records
  // of unused channels keep their initial value.
  image.map = UsedMap(area.UsedMap());
  for (int n = 1; n <= ChannelCount; ++n) {
    if (image.InUse(n)) image.records[static_cast<std::size_t>(n - 1)] = area.Record(n);
  }
  return image;
}

ChirpImage MakeChirpImage(ImageModel model, std::array<std::uint8_t, 2> jumperWord,
                          const std::vector<std::uint8_t>& fromSettings) {
  ChirpImage image;
  image.model = model;
  // The file always gets the model's full length: bytes missing from fromSettings stay zero, and
  // surplus ones are dropped.
  image.bytes.assign(ImageLengthOf(model), 0);
  image.bytes[0] = jumperWord[0];
  image.bytes[1] = jumperWord[1];
  for (std::size_t i = 0; i < fromSettings.size() && i + 2 < image.bytes.size(); ++i)
    image.bytes[i + 2] = fromSettings[i];
  return image;
}

std::string EncodeChirpImage(const ChirpImage& image) {
  std::string out(image.bytes.begin(), image.bytes.end());
  out.append(TrailerMagic);
  return out + EncodeBase64(TrailerJson(image.model));
}

// Checks run from cheap to detailed: the size, the place of the magic, the trailer's form, then
// the model it names. A file without a trailer is accepted on its exact length alone.
Result<ChirpImage> DecodeChirpImage(std::string_view file) {
  if (file.size() > MaxImageFileLength) {
    return Failed("die Datei ist viel zu groß für ein CHIRP-Abbild; " + LengthsText());
  }
  // The trailer behind the bytes of one of the two lengths, or no trailer at all. CHIRP cuts at
  // the first magic it finds; the image bytes themselves may hold anything, so only the two
  // places where it can begin count.
  std::optional<ImageModel> bySize;
  bool trailer = false;
  for (const ImageModel model : {ImageModel::Standard, ImageModel::Us}) {
    const std::size_t length = ImageLengthOf(model);
    // The size is compared first because substr throws when it starts beyond the end.
    if (file.size() >= length + TrailerMagic.size() &&
        file.substr(length, TrailerMagic.size()) == TrailerMagic) {
      bySize = model;
      trailer = true;
      break;
    }
  }
  if (!bySize) {
    if (file.size() == StandardImageLength) bySize = ImageModel::Standard;
    if (file.size() == UsImageLength) bySize = ImageModel::Us;
  }
  if (!bySize) {
    return Failed("die Datei ist " + std::to_string(file.size()) +
                  " Bytes lang und hat keinen Anhang von CHIRP an der richtigen Stelle; " +
                  LengthsText());
  }
  const std::size_t length = ImageLengthOf(*bySize);
  if (trailer) {
    // Everything after the magic belongs to the trailer, so stray bytes at the end of the file
    // make it invalid.
    const std::string_view blob = file.substr(length + TrailerMagic.size());
    const std::optional<std::string> json = DecodeBase64(blob);
    const std::optional<std::map<std::string, std::string>> members =
        json ? JsonMembers(*json).Read() : std::nullopt;
    if (!members) {
      return Failed("der Anhang von CHIRP hinter den " + std::to_string(length) +
                    " Bytes ist beschädigt (kein Base64 einer JSON-Angabe)");
    }
    const auto vendor = members->find("vendor");
    const auto model = members->find("model");
    if (vendor == members->end() || model == members->end()) {
      return Failed("der Anhang von CHIRP nennt kein Modell (vendor und model fehlen)");
    }
    std::optional<ImageModel> named;
    if (vendor->second == Vendor) {
      for (const ImageModel m : {ImageModel::Standard, ImageModel::Us}) {
        if (model->second == ImageModelName(m)) named = m;
      }
    }
    if (!named) {
      return Failed("CHIRP hat sie für das Modell " + Quoted(vendor->second + " " + model->second) +
                    " gespeichert, nicht für das FT-857/897");
    }
    // The length and the trailer must agree, since the model decides which addresses the bytes
    // stand for.
    if (*named != *bySize) {
      return Failed("ihr Anhang nennt das Modell " + Quoted(ImageModelName(*named)) +
                    ", sie hat aber die Länge eines Abbilds des " +
                    std::string(ImageModelName(*bySize)) + " (" + std::to_string(length) +
                    " Bytes)");
    }
  }
  ChirpImage image;
  image.model = *bySize;
  // The trailer is left out here; EncodeChirpImage makes a new one from the model.
  image.bytes.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
  return image;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      group <<= 8;
      // The cast keeps a byte from 0x80 up from being sign-extended over the bytes already in the
      // group.
      if (k < n) group |= static_cast<unsigned char>(bytes[i + k]);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n bytes fill n + 1 digits, and the rest is padding: "M" is the group 0x4D0000, with digits
      // 19 and 16, so "TQ==".
      out.push_back(k <= n ? Base64Alphabet[group >> (18 - 6 * k) & 0x3F] : '=');
    }
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  std::uint32_t group = 0;
  int digits = 0;
  int padding = 0;
  for (const char c : text) {
    if (IsJsonSpace(c)) continue;
    if (c == '=') {
      // Padding needs at least two digits in the open group, as one digit holds no whole byte, and
      // may fill it to four at most. "TQ===" fails here, while "TQ=" passes and is refused after
      // the loop.
      if (digits < 2 || ++padding + digits > 4) return std::nullopt;
      continue;
    }
    const std::size_t value = Base64Alphabet.find(c);
    // Once padding has begun, no digit may follow.
    if (value == std::string_view::npos || padding > 0) return std::nullopt;
    group = group << 6 | static_cast<std::uint32_t>(value);
    if (++digits == 4) {
      out.push_back(static_cast<char>(group >> 16 & 0xFF));
      out.push_back(static_cast<char>(group >> 8 & 0xFF));
      out.push_back(static_cast<char>(group & 0xFF));
      group = 0;
      digits = 0;
    }
  }
  if (padding > 0) {
    if (digits + padding != 4) return std::nullopt;
    // Shifts the short group to where a full one would stand. "TQ==" has collected 0x4D0; shifted
    // by 12 bits it is 0x4D0000, whose top byte is "M" and whose lower 16 bits are zero, as the
    // check below demands.
    group <<= 6 * padding;
    out.push_back(static_cast<char>(group >> 16 & 0xFF));
    if (digits == 3) out.push_back(static_cast<char>(group >> 8 & 0xFF));
    // Bits beyond the last byte must be zero, as a writer leaves them.
    if ((digits == 2 && (group & 0xFFFF) != 0) || (digits == 3 && (group & 0xFF) != 0))
      return std::nullopt;
  } else if (digits != 0) {
    // A last group that is short and has no padding, such as "TQ", is refused rather than
    // completed.
    return std::nullopt;
  }
  return out;
}

}  // namespace kanalkit
