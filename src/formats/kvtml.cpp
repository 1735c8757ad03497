// KVTML 2, as KDE's vocabulary trainers write it. Read through expat into a
// small tree, without loading any DTD or external entity, and refused where
// it declares entities of its own (which KVTML has no use for and which
// could expand without end); written as plain text, every character that
// XML gives a meaning escaped.
#include <expat.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/deck_formats.h"

namespace {

// Children are held by pointer, so a node keeps its address when its parent's list grows;
// Reading::Open relies on that.
struct Node {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::string Text;  // its own character data, in order, without its children's
  std::vector<std::unique_ptr<Node>> Children;
  std::vector<std::string> Comments;
  int32_t Line = 0;
};

// KVTML nests six deep; the tree is walked and freed by recursion, which a
// file nested without end must not be able to run out of stack.
constexpr size_t MaxDepth = 64;

// What the expat handlers share. Open is the path from Root down to the element being read and
// owns nothing. Entities and TooDeep record why a handler stopped the parser, which expat itself
// reports only as an abort.
struct Reading {
  std::unique_ptr<Node> Root;
  std::vector<Node*> Open;
  bool Entities = false;
  bool TooDeep = false;
  XML_Parser Parser = nullptr;
};

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* r = static_cast<Reading*>(data);
  // The 65th level is refused before a node is made for it. Expat may still report the end of an
  // empty element after the stop; Open holds 64 nodes then, so the pop in EndElement has something
  // to take.
  if (r->Open.size() == MaxDepth) {
    r->TooDeep = true;
    XML_StopParser(r->Parser, XML_FALSE);
    return;
  }
  auto node = std::make_unique<Node>();
  node->Name = name;
  node->Line = static_cast<int32_t>(XML_GetCurrentLineNumber(r->Parser));
  // Expat passes names and values in turn, with a null after the last pair.
  for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) node->Attributes.emplace_back(a[0], a[1]);
  // Taken before the move below, which leaves node null.
  Node* raw = node.get();
  if (r->Open.empty()) r->Root = std::move(node);
  else r->Open.back()->Children.push_back(std::move(node));
  r->Open.push_back(raw);
}

// Expat reports an end only for an element that was started, so each pop matches a push in
// StartElement.
void XMLCALL EndElement(void* data, const XML_Char*) { static_cast<Reading*>(data)->Open.pop_back(); }

// Expat may hand over one run of text in several calls, so each piece is appended.
void XMLCALL Characters(void* data, const XML_Char* s, int len) {
  auto* r = static_cast<Reading*>(data);
  if (!r->Open.empty()) r->Open.back()->Text.append(s, static_cast<size_t>(len));
}

// Comments before or after the root element have no node to belong to and are dropped.
void XMLCALL Comment(void* data, const XML_Char* text) {
  auto* r = static_cast<Reading*>(data);
  if (!r->Open.empty()) r->Open.back()->Comments.emplace_back(text);
}

// Called for declarations in the file's own DTD part. The five entities XML predefines are not
// declared, so text with &amp; passes, and so does the DOCTYPE that KvtmlDocument writes.
void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* r = static_cast<Reading*>(data);
  r->Entities = true;
  XML_StopParser(r->Parser, XML_FALSE);
}

struct ParserFreer {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

bool Refuse(DeckError& error, int32_t line, std::string why) {
  error = {line, std::move(why)};
  return false;
}

bool Named(const Node* n, const char* name) { return n->Name == name; }

// The first direct child of that name, or null; deeper descendants are not searched.
const Node* Child(const Node* n, const char* name) {
  for (const auto& c : n->Children)
    if (Named(c.get(), name)) return c.get();
  return nullptr;
}

// A missing attribute and an empty one both give an empty string.
std::string Attribute(const Node* n, const char* name) {
  for (const auto& [key, value] : n->Attributes)
    if (key == name) return value;
  return {};
}

void AllText(const Node* n, std::string& out) {
  out += n->Text;
  for (const auto& c : n->Children) AllText(c.get(), out);
}

// An element's text: every run of blanks, tabs and line breaks one blank,
// none at either end.
std::string TextOf(const Node* n) {
  // Null stands for a missing element, so the result of Child can be passed straight in.
  if (!n) return {};
  std::string all;
  AllText(n, all);
  std::string out;
  bool blank = false;
  for (char c : all) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      blank = true;
      continue;
    }
    // A blank is written only once another character follows, which drops those at the end; the
    // test on out drops those at the start. "  a \n b " becomes "a b".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Digits only, so a sign or a blank gives nothing. The limit of four digits keeps std::stoi from
// overflowing; "007" gives 7.
std::optional<int> SmallNumber(std::string_view s) {
  if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(std::string(s));
}

// Folds the ASCII letters only; the bytes of other UTF-8 characters must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch | 0x20) : ch; };
           return lower(x) == lower(y);
         });
}

// KvtmlDocument writes this prefix and HitsOf looks for it; a changed text would no longer match
// the notes in files already saved.
constexpr std::string_view HitsNote = "zorva hits:";

// KDE's grades run 0 to 7, hits 0 to 13: each shown as the other's nearest.
int GradeOfHits(int hits) { return hits * 7 / 13; }
// Rounds up where GradeOfHits rounds down, so a grade survives the way there and back: 3 gives 45
// / 7 = 6 hits, and 6 hits give 42 / 13 = 3. Hits do not: 5 become grade 2, which gives 4. That is
// why the exact number is kept in a comment.
int HitsOfGrade(int grade) { return std::min(13, (grade * 13 + 6) / 7); }

// The hits an entry keeps: our own note, else the grade of its translations
// side asked from its word side.
std::optional<uint8_t> HitsOf(const Node* entry, const Node* translation, const std::string& fromId) {
  for (const std::string& comment : entry->Comments) {
    std::string_view note = comment;
    while (!note.empty() && note.front() == ' ') note.remove_prefix(1);
    while (!note.empty() && note.back() == ' ') note.remove_suffix(1);
    if (!note.starts_with(HitsNote)) continue;
    note.remove_prefix(HitsNote.size());
    while (!note.empty() && note.front() == ' ') note.remove_prefix(1);
    // A number that is malformed or above 13 does not end the search: later comments are tried,
    // then the grades.
    if (const std::optional<int> h = SmallNumber(note); h && *h <= 13) return static_cast<uint8_t>(*h);
  }
  if (!translation) return std::nullopt;
  for (const auto& child : translation->Children) {
    const Node* g = child.get();
    if (!Named(g, "grade")) continue;
    const std::string from = Attribute(g, "fromid");
    // A grade that names no side is accepted; one asked from another side than the word is passed
    // over.
    if (!from.empty() && from != fromId) continue;
    if (const std::optional<int> grade = SmallNumber(TextOf(Child(g, "currentgrade"))); grade && *grade <= 7)
      return static_cast<uint8_t>(HitsOfGrade(*grade));
  }
  // No usable note or grade is kept apart from a recorded 0.
  return std::nullopt;
}

}  // namespace

// Builds the whole tree first, then walks it. Every refusal comes before the first call of take,
// so a refused file hands over no records. skipped is only added to, so the caller sets its start
// value.
bool ReadKvtmlDeck(std::string_view bytes, const FieldChoice& fields,
                   const std::function<void(const DeckRecord&)>& take, int32_t& skipped, DeckError& error) {
  // XML_Parse takes its length as an int; the second test keeps the cast below exact even if the
  // first limit is raised.
  if (bytes.size() > MaxUnpackedDeckBytes || bytes.size() > static_cast<size_t>(INT_MAX))
    return Refuse(error, 0, "it is too large for a vocabulary (at most " + std::to_string(MaxUnpackedDeckBytes) + " bytes)");
  // Declared before the parser, which holds a pointer to it, and so destroyed after it.
  Reading r;
  std::unique_ptr<XML_ParserStruct, ParserFreer> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  r.Parser = parser.get();
  XML_SetUserData(r.Parser, &r);
  XML_SetElementHandler(r.Parser, StartElement, EndElement);
  XML_SetCharacterDataHandler(r.Parser, Characters);
  XML_SetCommentHandler(r.Parser, Comment);
  XML_SetEntityDeclHandler(r.Parser, EntityDeclaration);
  // The whole file goes in as the final piece, so one that is cut short fails here.
  if (XML_Parse(r.Parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK) {
    // The flags are looked at first, since after a stop expat's own message would say only that
    // parsing was aborted.
    if (r.Entities) return Refuse(error, 0, "not KVTML: it declares entities of its own");
    if (r.TooDeep)
      return Refuse(error, static_cast<int32_t>(XML_GetCurrentLineNumber(r.Parser)),
                    "not KVTML: its elements nest more than " + std::to_string(MaxDepth) + " deep");
    return Refuse(error, static_cast<int32_t>(XML_GetCurrentLineNumber(r.Parser)),
                  std::string("not KVTML: not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(r.Parser)) + ")");
  }
  const Node* root = r.Root.get();
  if (!root || !Named(root, "kvtml")) return Refuse(error, 0, "not KVTML: its root element is not kvtml");
  const std::string version = Attribute(root, "version");
  // "2.0" passes; a missing version is an empty string and is refused.
  if (!version.starts_with('2'))
    return Refuse(error, 0, "KVTML version \"" + version + "\" is not read (version 2 is; KDE's trainers save it)");

  // The identifiers, by id, with their names.
  std::map<std::string, std::string> identifiers;
  if (const Node* ids = Child(root, "identifiers"))
    for (const auto& i : ids->Children)
      if (Named(i.get(), "identifier")) identifiers[Attribute(i.get(), "id")] = TextOf(Child(i.get(), "name"));
  auto idOf = [&](const std::string& choice, std::string& id) {
    // A choice of up to four digits is taken as an id, never as a name, and loses its leading
    // zeros: "01" looks for "1". Where the file lists no identifiers there is nothing to check it
    // against, and it is accepted.
    if (SmallNumber(choice)) {
      id = std::to_string(*SmallNumber(choice));
      return identifiers.empty() || identifiers.count(id) > 0;
    }
    // The map is ordered by id, so of two identifiers with the same name the one whose id sorts
    // first as text is chosen.
    for (const auto& [key, name] : identifiers)
      if (SameNoCase(name, choice)) {
        id = key;
        return true;
      }
    return false;
  };
  // These defaults are not checked against the identifiers; in a file that uses other ids the
  // entries are counted as skipped.
  std::string wordId = "0", translationsId = "1";
  if (fields.Given()) {
    // The pairs hold pointers, so idOf writes into wordId and translationsId themselves.
    for (const auto& [choice, id] : {std::pair{&fields.Word, &wordId}, std::pair{&fields.Translations, &translationsId}})
      if (!idOf(*choice, *id)) {
        std::string known;
        for (const auto& [key, name] : identifiers) known.append(known.empty() ? "" : ", ").append(key).append(" ").append(name);
        return Refuse(error, 0, "it has no identifier \"" + *choice + "\" (it has " + (known.empty() ? "none" : known) + ")");
      }
  }

  const Node* entries = Child(root, "entries");
  DeckRecord rec;
  // A vocabulary without an entries element is a valid, empty one.
  if (!entries) return true;
  for (const auto& child : entries->Children) {
    const Node* e = child.get();
    if (!Named(e, "entry")) continue;
    const Node* word = nullptr;
    const Node* translations = nullptr;
    for (const auto& t : e->Children) {
      if (!Named(t.get(), "translation")) continue;
      const std::string id = Attribute(t.get(), "id");
      // The first translation with the wanted id counts; a repeated one does not replace it.
      if (id == wordId && !word) word = t.get();
      else if (id == translationsId && !translations) translations = t.get();
    }
    rec.Line = e->Line;
    rec.Word = TextOf(word ? Child(word, "text") : nullptr);
    rec.Translations = TextOf(translations ? Child(translations, "text") : nullptr);
    if (rec.Word.empty() || rec.Translations.empty()) {
      ++skipped;
      continue;
    }
    ComposeDeckField(rec.Word);
    ComposeDeckField(rec.Translations);
    // rec is reused for each entry, so Hits is assigned even when there are none, or the last
    // entry's would stay. For the same reason take must copy what it wants to keep.
    rec.Hits = HitsOf(e, translations, wordId);
    take(rec);
  }
  return true;
}

namespace {

// Text as XML has it in an element or an attribute.
void AppendEscaped(std::string& out, std::string_view text) {
  // Going byte by byte does not break UTF-8: the five characters are ASCII and never occur inside
  // a longer sequence.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

// Only the text is escaped; the name goes in as it is, so it must be a valid element name.
void AppendElement(std::string& out, std::string_view indent, std::string_view name, std::string_view text) {
  out.append(indent).append("<").append(name).append(">");
  AppendEscaped(out, text);
  out.append("</").append(name).append(">\n");
}

}  // namespace

// Identifiers 0 and 1 are the ids ReadKvtmlDeck uses when no fields are given, so the file reads
// back without a choice.
std::string KvtmlDocument(const std::vector<KvtmlEntry>& entries) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
      "<kvtml version=\"2.0\">\n"
      " <information>\n"
      "  <generator>Zorva</generator>\n"
      "  <title>Zorva</title>\n"
      " </information>\n"
      " <identifiers>\n"
      "  <identifier id=\"0\">\n"
      "   <name>word</name>\n"
      "  </identifier>\n"
      "  <identifier id=\"1\">\n"
      "   <name>translations</name>\n"
      "  </identifier>\n"
      " </identifiers>\n"
      " <entries>\n";
  // A rough size for each entry, which only spares reallocations; longer texts still fit.
  out.reserve(out.size() + entries.size() * 300);
  for (size_t i = 0; i < entries.size(); ++i) {
    const KvtmlEntry& e = entries[i];
    // The position serves as the id, and the lesson at the end must refer to the same numbers.
    const std::string id = std::to_string(i);
    out.append("  <entry id=\"").append(id).append("\">\n");
    // HitsOf reads this before the grade below: 12 hits are noted as 12 but graded 84 / 13 = 6.
    // Hits must not exceed 13, as a larger note is ignored on reading.
    out.append("   <!-- ").append(HitsNote).append(" ").append(std::to_string(e.Hits)).append(" -->\n");
    out.append("   <translation id=\"0\">\n");
    AppendElement(out, "    ", "text", e.Word);
    out.append("   </translation>\n");
    out.append("   <translation id=\"1\">\n");
    AppendElement(out, "    ", "text", e.Translations);
    // Names the word side, whose id HitsOf compares with this.
    out.append("    <grade fromid=\"0\">\n");
    AppendElement(out, "     ", "currentgrade", std::to_string(GradeOfHits(e.Hits)));
    out.append("    </grade>\n");
    out.append("   </translation>\n");
    out.append("  </entry>\n");
  }
  // KDE's trainers show the entries of lessons: all of them are one.
  out.append(" </entries>\n <lessons>\n  <container>\n   <name>Zorva</name>\n   <inpractice>true</inpractice>\n");
  for (size_t i = 0; i < entries.size(); ++i) out.append("   <entry id=\"").append(std::to_string(i)).append("\"/>\n");
  out.append("  </container>\n </lessons>\n</kvtml>\n");
  return out;
}
