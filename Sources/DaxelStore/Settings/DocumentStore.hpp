#pragma once
// Loading and writing the whole document of a JSON document store.

#include <filesystem>

#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Settings/DocumentCoding.hpp"
#include "DaxelStore/Settings/DocumentFile.hpp"

namespace daxel::DocumentStore {

/// The document in the file; an empty one when there is no file. A file that cannot be read or
/// does not decode is set aside, so the next write cannot replace what it holds.
template <class Document>
Document load(DocumentFile& file) {
    auto bytes = file.read();
    if (!bytes) return Document{};
    try {
        return DocumentCoding::decode<Document>(*bytes);
    } catch (const CodingError&) {
        file.setAside();
        return Document{};
    }
}

/// Encodes the document and replaces the file with it; creates the folder when it is missing.
/// Throws the encoding, folder or write failure. A mode that cannot be set to 0600 is left.
template <class Document>
void write(DocumentFile& file, const Document& document) {
    std::string bytes = DocumentCoding::encode(document);
    FileProtection::createDirectoryIfMissing(file.url().parent_path());
    file.prepareForWrite();
    FileProtection::writeAtomically(file.url(), bytes);
    try {
        FileProtection::setPermissions(file.url(), 0600);
    } catch (const std::filesystem::filesystem_error&) {
    }
}

}  // namespace daxel::DocumentStore
