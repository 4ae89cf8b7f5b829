#include "DaxelStore/Database/StoreError.hpp"

#include <sqlite3.h>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

DaxelError mapStoreError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DaxelError& e) {
        return e;
    } catch (const CancellationError&) {
        return DaxelError::cancelled();
    } catch (const SQLiteError& e) {
        switch (e.primaryCode()) {
            case SQLITE_CONSTRAINT: return DaxelError::invalidInput("Constraint violated: " + e.message());
            case SQLITE_READONLY: return DaxelError::storage(std::string(kReadOnlyMessage));
            default: return DaxelError::storage(e.message());
        }
    } catch (const std::exception& e) {
        return DaxelError::storage(e.what());
    } catch (...) {
        return DaxelError::storage("Unknown error.");
    }
}

}  // namespace daxel
