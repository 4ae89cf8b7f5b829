#pragma once
// The memory database as one interface: evidence, graph, memories, search index, style
// profiles, the transmission ledger, the extraction log and whole-store operations. It adds no
// operation of its own; a MemoryStore can be handed to any code that needs only one of its
// parts. The parts are virtual bases, so an implementation may assemble itself from classes
// that each implement some of them.

#include "DaxelCore/Protocols/DataLifecycle.hpp"
#include "DaxelCore/Protocols/ExtractionRunLog.hpp"
#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/MemoryRecordStore.hpp"
#include "DaxelCore/Protocols/SearchIndexStore.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelCore/Protocols/StyleProfileStore.hpp"
#include "DaxelCore/Protocols/TransmissionLog.hpp"

namespace daxel {

class MemoryStore : public virtual SourceRecordStore,
                    public virtual GraphStore,
                    public virtual MemoryRecordStore,
                    public virtual SearchIndexStore,
                    public virtual StyleProfileStore,
                    public virtual TransmissionLog,
                    public virtual ExtractionRunLog,
                    public virtual DataLifecycle {
public:
    ~MemoryStore() override = default;
};

}  // namespace daxel
