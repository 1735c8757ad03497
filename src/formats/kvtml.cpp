// KVTML 2, as KDE's vocabulary trainers write it, through libxml2: read from
// memory without the network, without loading a DTD, and refused where it
// declares entities of its own (which KVTML has no use for and which could
// expand without end).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "formats/deck_formats.h"

namespace {

struct DocFreer {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct WriterFreer {
  void operator()(xmlTextWriter* w) const { xmlFreeTextWriter(w); }
};
struct BufferFreer {
  void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
struct XmlFreer {
  void operator()(xmlChar* s) const { xmlFree(s); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFreer>;

bool Refuse(DeckError& error, int32_t line, std::string why) {
  error = {line, std::move(why)};
  return false;
}

const char* Chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
const xmlChar* Xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool Named(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, Xml(name)) == 0;
}

const xmlNode* Child(const xmlNode* n, const char* name) {
  for (const xmlNode* c = n->children; c; c = c->next)
    if (Named(c, name)) return c;
  return nullptr;
}

std::string Attribute(const xmlNode* n, const char* name) {
  XmlText v(xmlGetProp(n, Xml(name)));
  return v ? std::string(Chars(v.get())) : std::string();
}

// An element's text: every run of blanks, tabs and line breaks one blank,
// none at either end.
std::string TextOf(const xmlNode* n) {
  if (!n) return {};
  XmlText v(xmlNodeGetContent(n));
  std::string out;
  bool blank = false;
  for (const char* c = v ? Chars(v.get()) : ""; *c; ++c) {
    if (*c == ' ' || *c == '\n' || *c == '\r' || *c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += *c;
  }
  return out;
}

std::optional<int> SmallNumber(std::string_view s) {
  if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(std::string(s));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch | 0x20) : ch; };
           return lower(x) == lower(y);
         });
}

constexpr std::string_view HitsNote = "zorva hits:";

// KDE's grades run 0 to 7, hits 0 to 13: each shown as the other's nearest.
int GradeOfHits(int hits) { return hits * 7 / 13; }
int HitsOfGrade(int grade) { return std::min(13, (grade * 13 + 6) / 7); }

// The hits an entry keeps: our own note, else the grade of its translations
// side asked from its word side.
std::optional<uint8_t> HitsOf(const xmlNode* entry, const xmlNode* translation, const std::string& fromId) {
  for (const xmlNode* c = entry->children; c; c = c->next) {
    if (c->type != XML_COMMENT_NODE || !c->content) continue;
    std::string_view note = Chars(c->content);
    while (!note.empty() && note.front() == ' ') note.remove_prefix(1);
    while (!note.empty() && note.back() == ' ') note.remove_suffix(1);
    if (!note.starts_with(HitsNote)) continue;
    note.remove_prefix(HitsNote.size());
    while (!note.empty() && note.front() == ' ') note.remove_prefix(1);
    if (const std::optional<int> h = SmallNumber(note); h && *h <= 13) return static_cast<uint8_t>(*h);
  }
  if (!translation) return std::nullopt;
  for (const xmlNode* g = translation->children; g; g = g->next) {
    if (!Named(g, "grade")) continue;
    const std::string from = Attribute(g, "fromid");
    if (!from.empty() && from != fromId) continue;
    if (const std::optional<int> grade = SmallNumber(TextOf(Child(g, "currentgrade"))); grade && *grade <= 7)
      return static_cast<uint8_t>(HitsOfGrade(*grade));
  }
  return std::nullopt;
}

}  // namespace

bool ReadKvtmlDeck(std::string_view bytes, const FieldChoice& fields,
                   const std::function<void(const DeckRecord&)>& take, int32_t& skipped, DeckError& error) {
  if (bytes.size() > MaxUnpackedDeckBytes || bytes.size() > static_cast<size_t>(INT_MAX))
    return Refuse(error, 0, "it is too large for a vocabulary (at most " + std::to_string(MaxUnpackedDeckBytes) + " bytes)");
  xmlResetLastError();
  std::unique_ptr<xmlDoc, DocFreer> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "deck.kvtml",
                                                      nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    std::string why = e && e->message ? e->message : "unreadable";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return Refuse(error, e ? e->line : 0, "not KVTML: not well-formed XML (" + why + ")");
  }
  if (doc->intSubset && doc->intSubset->entities)
    return Refuse(error, 0, "not KVTML: it declares entities of its own");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !Named(root, "kvtml")) return Refuse(error, 0, "not KVTML: its root element is not kvtml");
  const std::string version = Attribute(root, "version");
  if (!version.starts_with('2'))
    return Refuse(error, 0, "KVTML version \"" + version + "\" is not read (version 2 is; KDE's trainers save it)");

  // The identifiers, by id, with their names.
  std::map<std::string, std::string> identifiers;
  if (const xmlNode* ids = Child(root, "identifiers"))
    for (const xmlNode* i = ids->children; i; i = i->next)
      if (Named(i, "identifier")) identifiers[Attribute(i, "id")] = TextOf(Child(i, "name"));
  auto idOf = [&](const std::string& choice, std::string& id) {
    if (SmallNumber(choice)) {
      id = std::to_string(*SmallNumber(choice));
      return identifiers.empty() || identifiers.count(id) > 0;
    }
    for (const auto& [key, name] : identifiers)
      if (SameNoCase(name, choice)) {
        id = key;
        return true;
      }
    return false;
  };
  std::string wordId = "0", translationsId = "1";
  if (fields.Given()) {
    for (const auto& [choice, id] : {std::pair{&fields.Word, &wordId}, std::pair{&fields.Translations, &translationsId}})
      if (!idOf(*choice, *id)) {
        std::string known;
        for (const auto& [key, name] : identifiers) known += (known.empty() ? "" : ", ") + key + " " + name;
        return Refuse(error, 0, "it has no identifier \"" + *choice + "\" (it has " + (known.empty() ? "none" : known) + ")");
      }
  }

  const xmlNode* entries = Child(root, "entries");
  DeckRecord rec;
  int32_t number = 0;
  for (const xmlNode* e = entries ? entries->children : nullptr; e; e = e->next) {
    if (!Named(e, "entry")) continue;
    ++number;
    const xmlNode* word = nullptr;
    const xmlNode* translations = nullptr;
    for (const xmlNode* t = e->children; t; t = t->next) {
      if (!Named(t, "translation")) continue;
      const std::string id = Attribute(t, "id");
      if (id == wordId && !word) word = t;
      else if (id == translationsId && !translations) translations = t;
    }
    rec.Line = static_cast<int32_t>(xmlGetLineNo(e));
    rec.Word = TextOf(word ? Child(word, "text") : nullptr);
    rec.Translations = TextOf(translations ? Child(translations, "text") : nullptr);
    if (rec.Word.empty() || rec.Translations.empty()) {
      ++skipped;
      continue;
    }
    ComposeDeckField(rec.Word);
    ComposeDeckField(rec.Translations);
    rec.Hits = HitsOf(e, translations, wordId);
    take(rec);
  }
  return true;
}

std::string KvtmlDocument(const std::vector<KvtmlEntry>& entries) {
  std::unique_ptr<xmlBuffer, BufferFreer> buffer(xmlBufferCreate());
  if (!buffer) throw std::bad_alloc();
  std::unique_ptr<xmlTextWriter, WriterFreer> w(xmlNewTextWriterMemory(buffer.get(), 0));
  if (!w) throw std::bad_alloc();
  xmlTextWriter* x = w.get();
  bool ok = true;
  auto check = [&](int rc) { ok = ok && rc >= 0; };
  auto element = [&](const char* name, const std::string& text) {
    check(xmlTextWriterWriteElement(x, Xml(name), Xml(text.c_str())));
  };
  check(xmlTextWriterSetIndent(x, 1));
  check(xmlTextWriterSetIndentString(x, Xml(" ")));
  check(xmlTextWriterStartDocument(x, nullptr, "UTF-8", nullptr));
  check(xmlTextWriterWriteDTD(x, Xml("kvtml"), Xml("kvtml2.dtd"), Xml("http://edu.kde.org/kvtml/kvtml2.dtd"), nullptr));
  check(xmlTextWriterStartElement(x, Xml("kvtml")));
  check(xmlTextWriterWriteAttribute(x, Xml("version"), Xml("2.0")));
  check(xmlTextWriterStartElement(x, Xml("information")));
  element("generator", "Zorva");
  element("title", "Zorva");
  check(xmlTextWriterEndElement(x));
  check(xmlTextWriterStartElement(x, Xml("identifiers")));
  const char* names[] = {"word", "translations"};
  for (int id = 0; id < 2; ++id) {
    check(xmlTextWriterStartElement(x, Xml("identifier")));
    check(xmlTextWriterWriteAttribute(x, Xml("id"), Xml(std::to_string(id).c_str())));
    element("name", names[id]);
    check(xmlTextWriterEndElement(x));
  }
  check(xmlTextWriterEndElement(x));
  check(xmlTextWriterStartElement(x, Xml("entries")));
  for (size_t i = 0; i < entries.size() && ok; ++i) {
    const KvtmlEntry& e = entries[i];
    check(xmlTextWriterStartElement(x, Xml("entry")));
    check(xmlTextWriterWriteAttribute(x, Xml("id"), Xml(std::to_string(i).c_str())));
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of "literal" + string.
    std::string note(1, ' ');
    note.append(HitsNote).append(" ").append(std::to_string(e.Hits)).append(" ");
    check(xmlTextWriterWriteComment(x, Xml(note.c_str())));
    check(xmlTextWriterStartElement(x, Xml("translation")));
    check(xmlTextWriterWriteAttribute(x, Xml("id"), Xml("0")));
    element("text", e.Word);
    check(xmlTextWriterEndElement(x));
    check(xmlTextWriterStartElement(x, Xml("translation")));
    check(xmlTextWriterWriteAttribute(x, Xml("id"), Xml("1")));
    element("text", e.Translations);
    check(xmlTextWriterStartElement(x, Xml("grade")));
    check(xmlTextWriterWriteAttribute(x, Xml("fromid"), Xml("0")));
    element("currentgrade", std::to_string(GradeOfHits(e.Hits)));
    check(xmlTextWriterEndElement(x));
    check(xmlTextWriterEndElement(x));
    check(xmlTextWriterEndElement(x));
  }
  check(xmlTextWriterEndElement(x));
  // KDE's trainers show the entries of lessons: all of them are one.
  check(xmlTextWriterStartElement(x, Xml("lessons")));
  check(xmlTextWriterStartElement(x, Xml("container")));
  element("name", "Zorva");
  element("inpractice", "true");
  for (size_t i = 0; i < entries.size() && ok; ++i) {
    check(xmlTextWriterStartElement(x, Xml("entry")));
    check(xmlTextWriterWriteAttribute(x, Xml("id"), Xml(std::to_string(i).c_str())));
    check(xmlTextWriterEndElement(x));
  }
  check(xmlTextWriterEndDocument(x));
  w.reset();
  // The writer fails only for want of memory.
  if (!ok) throw std::bad_alloc();
  return std::string(Chars(xmlBufferContent(buffer.get())), static_cast<size_t>(xmlBufferLength(buffer.get())));
}
