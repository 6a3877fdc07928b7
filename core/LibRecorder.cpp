// The recorder's frame: its reports through the recording's operation, its
// cursor kept clear of what it deletes, and the path index of one walk.
#include "core/LibRecorder.h"

#include "base/Error.h"
#include "base/Messages.h"

namespace tw {

TLibRecorder::TLibRecorder(TLibObj& lib, const TRecording& recording) : lib_(lib), recording_(recording) {}

void TLibRecorder::Log(const std::string& line) const {
  if (recording_.Op) recording_.Op->Log(line);
}

std::string TLibRecorder::Text(const std::string& key, std::initializer_list<std::string> values) const {
  return recording_.Op ? recording_.Op->Text(key, values) : Format(BuiltInText(key), values);
}

bool TLibRecorder::StatusDue() const { return recording_.Op && recording_.Op->StepDue(); }

void TLibRecorder::Status(const std::string& status, int64_t position) const {
  if (recording_.Op) recording_.Op->Step(status, position);
}

void TLibRecorder::CheckStop() const {
  if (recording_.Op) recording_.Op->CheckStop();
}

TFolderNode* TLibRecorder::AddFolderRecord(TFolderNode* parent, std::unique_ptr<TLibFolder> folder) {
  TFolderNode* node = lib_.AddFolderRecord(parent, std::move(folder));
  if (indexRoot_ && TLibObj::RootOf(node) == indexRoot_) IndexFolderNode(node);
  return node;
}

void TLibRecorder::DeleteFolderNode(TFolderNode* node) {
  // A cursor inside the branch would point at freed records.
  for (TFolderNode** cur : {&CurFolderNode, &CurVolumeNode, &CurArchiveNode})
    for (TFolderNode* n = *cur; n; n = n->Parent())
      if (n == node) {
        *cur = nullptr;
        break;
      }
  lib_.DeleteFolderNode(node);
}

TFolderNode* TLibRecorder::FindFolderNode(TFolderNode* start, const std::string& path) {
  if (indexRoot_ && lib_.Generation() != indexGeneration_) EndPathIndex();
  if (start && start == indexRoot_) return FindIndexed(start, path);
  return lib_.FindFolderNode(start, path);
}

// ------------------------------------------------------------ path index

void TLibRecorder::BeginPathIndex(TFolderNode* volume) {
  EndPathIndex();
  if (!volume) return;
  indexRoot_ = volume;
  indexGeneration_ = lib_.Generation();
  TFolderNode* end = volume->GetNextSkippingChildren();
  for (TFolderNode* n = volume; n != end; n = n->GetNext()) IndexFolderNode(n);
}

void TLibRecorder::EndPathIndex() {
  indexRoot_ = nullptr;
  sourceIndex_.clear();
  pathIndex_.clear();
}

namespace {

using TPathOf = std::string (TLibFolder::*)() const;

// The node of the index whose path, as `pathOf` gives it, is `path`: an
// equal hash alone proves nothing.
template <class TIndex>
TFolderNode* FindByPath(const TIndex& index, TPathOf pathOf, const std::string& path, size_t hash) {
  const auto [first, last] = index.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if ((it->second->Data()->*pathOf)() == path) return it->second;
  return nullptr;
}

}  // namespace

void TLibRecorder::IndexFolderNode(TFolderNode* node) {
  // The first node of a path keeps it: lookups answer the first match.
  for (const auto& [index, pathOf] : {std::pair{&sourceIndex_, &TLibFolder::GetSourcePath},
                                      std::pair{&pathIndex_, &TLibFolder::GetPath}}) {
    const std::string path = (node->Data()->*pathOf)();
    const size_t hash = std::hash<std::string>{}(path);
    if (!FindByPath(*index, pathOf, path, hash)) index->emplace(hash, node);
  }
}

TFolderNode* TLibRecorder::FindIndexed(TFolderNode* start, const std::string& path) const {
  const size_t hash = std::hash<std::string>{}(path);
  TFolderNode* bySource = FindByPath(sourceIndex_, &TLibFolder::GetSourcePath, path, hash);
  TFolderNode* byPath = FindByPath(pathIndex_, &TLibFolder::GetPath, path, hash);
  if (!bySource || !byPath || bySource == byPath) return bySource ? bySource : byPath;
  // Both kinds match different nodes: the first one in tree order wins.
  TFolderNode* end = start->GetNextSkippingChildren();
  for (TFolderNode* n = start; n != end; n = n->GetNext())
    if (n == bySource || n == byPath) return n;
  return bySource;
}

}  // namespace tw
