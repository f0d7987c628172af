// Every row a store's file holds, read straight from the file as the next start would read it: for tests
// that check what a flow left on disk (what a race paid, what watching a replay did not write).
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

namespace mud::test {

// "ints:KEY" / "strings:KEY" -> value; empty when the file cannot be opened.
inline std::map<std::string, std::string> StoreRows(const std::filesystem::path& db) {
  std::map<std::string, std::string> rows;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return rows;
  }
  for (const char* table : {"ints", "strings"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle, (std::string("SELECT key, value FROM ") + table).c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      rows[std::string(table) + ":" + reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return rows;
}

}  // namespace mud::test
