// Flashcard packages: a zip (libzip) holding the collection, an SQLite
// database (libsqlite3), zstd-compressed (libzstd) in the newest form. The
// collection is unpacked into memory and opened there read-only: nothing
// is written anywhere, and the package's file is read once.
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/deck_formats.h"
#include "text/html_fields.h"

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
struct ZstdCloser {
  void operator()(ZSTD_DStream* d) const { ZSTD_freeDStream(d); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

bool Refuse(DeckError& error, std::string why) {
  error = {0, std::move(why)};
  return false;
}

// The collections a package may hold, newest first: a package of the newest
// form keeps an older one beside it only to tell old programs to update.
constexpr const char* Collections[] = {"collection.anki21b", "collection.anki21", "collection.anki2"};

// The collection's bytes as the zip holds them, checked against its declared
// size and against MaxUnpackedDeckBytes before and while it is unpacked.
bool ReadMember(zip_t* zip, zip_int64_t index, const char* name, std::string& out, DeckError& error) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    return Refuse(error, std::string("not a flashcard package: ") + name + " cannot be read (" +
                             zip_strerror(zip) + ")");
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return Refuse(error, std::string("its ") + name + " is encrypted");
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > MaxUnpackedDeckBytes)
    return Refuse(error, std::string("its ") + name + " is too large (" + std::to_string(st.size) +
                             " bytes declared, at most " + std::to_string(MaxUnpackedDeckBytes) + ")");
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
  if (!file)
    return Refuse(error, std::string("not a flashcard package: ") + name + " cannot be read (" +
                             zip_strerror(zip) + ")");
  // One byte more than declared is room to find a member that lies.
  out.resize(static_cast<size_t>(st.size) + 1);
  size_t got = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), out.data() + got, out.size() - got);
    if (n < 0)
      return Refuse(error, std::string("not a flashcard package: ") + name + " is damaged (" +
                               zip_file_strerror(file.get()) + ")");
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got > st.size)
      return Refuse(error, std::string("its ") + name + " unpacks to more than the " + std::to_string(st.size) +
                               " bytes it declares");
  }
  if (got != st.size)
    return Refuse(error, std::string("not a flashcard package: ") + name + " is cut short (" + std::to_string(got) +
                             " of " + std::to_string(st.size) + " bytes)");
  out.resize(got);
  return true;
}

// A zstd stream unpacked, refused past MaxUnpackedDeckBytes whatever its
// frames declare.
bool Unzstd(std::string_view packed, std::string& out, DeckError& error) {
  const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) return Refuse(error, "not a flashcard package: its collection is not zstd");
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > MaxUnpackedDeckBytes)
    return Refuse(error, "its collection is too large (" + std::to_string(declared) + " bytes declared, at most " +
                             std::to_string(MaxUnpackedDeckBytes) + ")");
  std::unique_ptr<ZSTD_DStream, ZstdCloser> stream(ZSTD_createDStream());
  if (!stream) throw std::bad_alloc();
  out.clear();
  out.resize(declared != ZSTD_CONTENTSIZE_UNKNOWN ? static_cast<size_t>(declared) + 1 : packed.size() * 4 + 4096);
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() > MaxUnpackedDeckBytes)
        return Refuse(error, "its collection unpacks to more than " + std::to_string(MaxUnpackedDeckBytes) + " bytes");
      out.resize(std::min<size_t>(out.size() * 2, MaxUnpackedDeckBytes + 1));
    }
    ZSTD_outBuffer o{out.data(), out.size(), got};
    const size_t left = ZSTD_decompressStream(stream.get(), &o, &in);
    if (ZSTD_isError(left))
      return Refuse(error, std::string("not a flashcard package: its collection is damaged (") +
                               ZSTD_getErrorName(left) + ")");
    got = o.pos;
    if (got > MaxUnpackedDeckBytes)
      return Refuse(error, "its collection unpacks to more than " + std::to_string(MaxUnpackedDeckBytes) + " bytes");
    // Every frame whole and every byte read; a frame still open with room
    // to write is one that wants more than the package holds.
    if (in.pos == in.size && left == 0) break;
    if (in.pos == in.size && o.pos < o.size) return Refuse(error, "not a flashcard package: its collection is cut short");
  }
  out.resize(got);
  return true;
}

class Collection {
 public:
  // Opens the bytes, which must outlive this, as a read-only database.
  bool Open(std::string& bytes, DeckError& error) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
      sqlite3_close(raw);
      throw std::bad_alloc();
    }
    db_.reset(raw);
    // A hostile collection's views and triggers run nothing of their own.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    if (sqlite3_deserialize(raw, "main", reinterpret_cast<unsigned char*>(bytes.data()), size, size,
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK ||
        !Query("SELECT count(*) FROM sqlite_schema"))
      return Refuse(error, std::string("not a flashcard package: its collection is no SQLite database (") +
                               sqlite3_errmsg(raw) + ")");
    return true;
  }

  // A statement, or none where the collection cannot run it.
  Statement Query(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      return nullptr;
    }
    return Statement(s);
  }

  bool HasTable(const char* name) {
    Statement s = Query("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    if (!s) return false;
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(s.get()) == SQLITE_ROW;
  }

  const char* Error() const { return sqlite3_errmsg(db_.get()); }

 private:
  std::unique_ptr<sqlite3, DbCloser> db_;
};

std::string_view Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s, i)))
              : std::string_view();
}

struct NoteType {
  bool Cloze = false;
  std::vector<std::string> Fields;  // names, by their order
};

// The kind of a note type in the newest schema: field 1 of its config, a
// protocol-buffers message (1 is cloze). A few lines of our own: no library
// here reads that encoding, and only one number of it is wanted.
bool ConfigSaysCloze(std::string_view config) {
  size_t pos = 0;
  auto varint = [&](uint64_t& v) {
    v = 0;
    for (int shift = 0; pos < config.size() && shift < 64; shift += 7) {
      const auto b = static_cast<uint8_t>(config[pos++]);
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  while (pos < config.size()) {
    uint64_t key = 0, value = 0;
    if (!varint(key)) return false;
    switch (key & 7) {
      case 0:
        if (!varint(value)) return false;
        if ((key >> 3) == 1) return value == 1;
        break;
      case 1:
        pos += 8;
        break;
      case 2:
        if (!varint(value) || value > config.size() - pos) return false;
        pos += static_cast<size_t>(value);
        break;
      case 5:
        pos += 4;
        break;
      default:
        return false;
    }
  }
  return false;
}

// The note types of the newest schema (tables notetypes and fields).
bool NewerNoteTypes(Collection& c, std::map<int64_t, NoteType>& types, DeckError& error) {
  Statement t = c.Query("SELECT id, config FROM notetypes");
  Statement f = c.Query("SELECT ntid, name FROM fields ORDER BY ntid, ord");
  if (!t || !f) return Refuse(error, std::string("its collection's note types cannot be read (") + c.Error() + ")");
  while (sqlite3_step(t.get()) == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(t.get(), 1);
    const std::string_view config(static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(t.get(), 1)));
    types[sqlite3_column_int64(t.get(), 0)].Cloze = blob && ConfigSaysCloze(config);
  }
  while (sqlite3_step(f.get()) == SQLITE_ROW) types[sqlite3_column_int64(f.get(), 0)].Fields.emplace_back(Column(f.get(), 1));
  return true;
}

// The note types of the older schemas: JSON in the col table, read by
// SQLite's own JSON functions.
bool OlderNoteTypes(Collection& c, std::map<int64_t, NoteType>& types, DeckError& error) {
  Statement t = c.Query(
      "SELECT CAST(m.key AS INTEGER), json_extract(m.value, '$.type'), json_extract(f.value, '$.name') "
      "FROM col, json_each(col.models) AS m LEFT JOIN json_each(m.value, '$.flds') AS f "
      "ORDER BY 1, json_extract(f.value, '$.ord'), f.key");
  if (!t) return Refuse(error, std::string("its collection's note types cannot be read (") + c.Error() + ")");
  int rc;
  while ((rc = sqlite3_step(t.get())) == SQLITE_ROW) {
    NoteType& type = types[sqlite3_column_int64(t.get(), 0)];
    type.Cloze = sqlite3_column_int(t.get(), 1) == 1;
    if (sqlite3_column_type(t.get(), 2) != SQLITE_NULL) type.Fields.emplace_back(Column(t.get(), 2));
  }
  if (rc != SQLITE_DONE)
    return Refuse(error, std::string("its collection's note types cannot be read (") + c.Error() + ")");
  return true;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch | 0x20) : ch; };
           return lower(x) == lower(y);
         });
}

// The 0-based field `choice` names in a note type: a number from 1 on, or
// a name in any case.
std::optional<size_t> FieldIndex(const NoteType& type, std::string_view choice) {
  if (!choice.empty() && std::all_of(choice.begin(), choice.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (choice.size() > 4) return std::nullopt;
    const size_t n = static_cast<size_t>(std::stoi(std::string(choice)));
    if (n == 0) return std::nullopt;
    return n - 1;
  }
  for (size_t i = 0; i < type.Fields.size(); ++i)
    if (SameNoCase(type.Fields[i], choice)) return i;
  return std::nullopt;
}

// The field at `index` of a note's fields, which are kept apart by 0x1F.
std::string_view NthField(std::string_view fields, size_t index) {
  for (size_t k = 0; k < index; ++k) {
    const size_t sep = fields.find('\x1F');
    if (sep == std::string_view::npos) return {};
    fields.remove_prefix(sep + 1);
  }
  return fields.substr(0, fields.find('\x1F'));
}

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

bool DeckFormatsAvailable() { return true; }

bool ReadPackageDeck(std::string_view bytes, const FieldChoice& fields,
                     const std::function<void(const DeckRecord&)>& take, int32_t& skipped, DeckError& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  if (!source) throw std::bad_alloc();
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze));
  if (!zip) {
    zip_source_free(source);
    std::string why = std::string("not a flashcard package: not a zip archive (") + zip_error_strerror(&ze) + ")";
    zip_error_fini(&ze);
    return Refuse(error, why);
  }
  zip_error_fini(&ze);
  zip_int64_t index = -1;
  const char* name = nullptr;
  for (const char* candidate : Collections) {
    index = zip_name_locate(zip.get(), candidate, 0);
    if (index >= 0) {
      name = candidate;
      break;
    }
  }
  if (!name) return Refuse(error, "not a flashcard package: it holds no collection (collection.anki2, .anki21 or .anki21b)");
  std::string member, database;
  if (!ReadMember(zip.get(), index, name, member, error)) return false;
  if (std::strcmp(name, "collection.anki21b") == 0) {
    if (!Unzstd(member, database, error)) return false;
    std::string().swap(member);
  } else {
    database.swap(member);
  }

  Collection c;
  if (!c.Open(database, error)) return false;
  if (!c.HasTable("notes") || !c.HasTable("col"))
    return Refuse(error, "not a flashcard package: its database is no collection (no notes or col table)");
  int64_t version = 0;
  if (Statement v = c.Query("SELECT ver FROM col"); v && sqlite3_step(v.get()) == SQLITE_ROW)
    version = sqlite3_column_int64(v.get(), 0);
  // Schema 11 is the older form, 15 to 18 the newer; others are unknown.
  const bool newer = c.HasTable("notetypes") && c.HasTable("fields");
  if (version < 11 || version > 18 || (version > 11 && version < 15 && !newer))
    return Refuse(error, "its collection is of schema " + std::to_string(version) +
                             ", which this program does not know (it reads 11 and 15 to 18)");
  std::map<int64_t, NoteType> types;
  if (!(newer ? NewerNoteTypes(c, types, error) : OlderNoteTypes(c, types, error))) return false;

  Statement notes = c.Query("SELECT mid, flds FROM notes ORDER BY id");
  if (!notes) return Refuse(error, std::string("its collection's notes cannot be read (") + c.Error() + ")");
  const std::string_view wordChoice = fields.Given() ? std::string_view(fields.Word) : "1";
  const std::string_view translationsChoice = fields.Given() ? std::string_view(fields.Translations) : "2";
  // The fields chosen of each note type, worked out once.
  struct Chosen {
    bool Usable = false;
    size_t Word = 0, Translations = 0;
  };
  std::map<int64_t, Chosen> chosen;
  for (const auto& [id, type] : types) {
    const std::optional<size_t> w = FieldIndex(type, wordChoice), t = FieldIndex(type, translationsChoice);
    chosen[id] = {!type.Cloze && w && t, w.value_or(0), t.value_or(0)};
  }
  DeckRecord rec;
  int32_t number = 0;
  int rc;
  while ((rc = sqlite3_step(notes.get())) == SQLITE_ROW) {
    ++number;
    const auto it = chosen.find(sqlite3_column_int64(notes.get(), 0));
    if (it == chosen.end() || !it->second.Usable) {
      ++skipped;
      continue;
    }
    const std::string_view all = Column(notes.get(), 1);
    rec.Line = number;
    rec.Word = HtmlFieldText(NthField(all, it->second.Word));
    rec.Translations = HtmlFieldText(NthField(all, it->second.Translations));
    if (Blank(rec.Word) || Blank(rec.Translations)) {
      ++skipped;
      continue;
    }
    ComposeDeckField(rec.Word);
    ComposeDeckField(rec.Translations);
    rec.Hits.reset();
    take(rec);
  }
  if (rc != SQLITE_DONE) return Refuse(error, std::string("its collection's notes cannot be read (") + c.Error() + ")");
  return true;
}
