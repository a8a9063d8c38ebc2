#pragma once
// Builds a database folder's card index "\database.$id" from its employee folders.
// An employee folder holds "patient.profile"; every folder on the way to one is a group
// folder. Records go depth first, parents before children, siblings sorted by name.
#include "admin/indexer/CardIndexWriter.h"

#include <string>
#include <vector>

struct IndexReport {
    std::size_t employees = 0;
    std::size_t groups = 0;
    std::vector<std::wstring> unreadable;  // employee folders whose profile could not be read
    std::wstring error;                    // why no index was written
};

// The records of the folder's tree, without writing anything.
std::vector<CardIndexRecord> CollectCardRecords(const std::wstring& databaseFolder, IndexReport& report);

// Collects and writes databaseFolder + "\database.$id"; false (with report.error) when
// the folder is missing or the index cannot be written there.
bool BuildDatabaseIndex(const std::wstring& databaseFolder, IndexReport& report);
