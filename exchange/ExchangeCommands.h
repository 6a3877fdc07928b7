// The text exchange commands: import delimited text into a library and
// export a library's entries as delimited text, each a request in and an
// outcome out, on whatever thread the caller runs them.
//
// Requests and outcomes are plain records that own copies of what they
// carry (the nodes they name belong to the library): made on one thread,
// they go to another only with the work itself, as the window's runner
// hands them to its worker and back once the worker has ended.
#pragma once

#include "base/TextUtils.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "state/CommandOutcome.h"

namespace tw {

class TGlobalData;
class TOperation;

struct TImportRequest {
  TImportOptions Options;
  bool SortVolumes = true;
};

// Filled on the command's thread and read by its caller after. A failed
// or stopped run has logged its reason itself: it carries no exception.
struct TImportOutcome : TCommandOutcome {
  TImportResult Result;
};

// The import into `lib`, then the totals, the volume order, the "Added"
// summary and the modified mark. The library is owned by the command's
// thread meanwhile; the categories and locations the lines brought are in
// the result for the caller's word lists.
TImportOutcome TextImportCommand(TLibObj& lib, const TImportRequest& request, TOperation& op);
// The new categories and locations of an import into the program's lists,
// as the options say; on the thread that owns the program state.
void MergeImportLists(TGlobalData& g, const TImportResult& result);

struct TExportRequest {
  TExportOptions Options;
  TExportSourceData Source;
  // Size units and line separator, taken from the settings by the caller.
  TTextFormat Format;
};

// Filled on the command's thread and read by its caller after. A failed
// export has logged its reason itself: it carries no exception.
struct TExportOutcome : TCommandOutcome {};

// Writes the export file from `lib`, which it only reads. Leaves the
// progress bracket open: the caller closes it where it may touch the
// library (see CloseExport).
TExportOutcome TextExportCommand(const TLibObj& lib, const TExportRequest& request, TOperation& op);
// The export's close on the thread that owns `lib`: the totals recounted and
// "Exported" with the library's file name.
void CloseExport(TLibObj& lib, TOperation& op);

}  // namespace tw
