#include "support/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/output_names.h"
#include "platform/plain_console.h"

namespace logtally {

MemoryInputFile::MemoryInputFile(std::string bytes, std::string name, int* open_files)
    : bytes_(std::move(bytes)), name_(std::move(name)), open_files_(open_files) {
  if (open_files_ != nullptr) ++*open_files_;
}

MemoryInputFile::~MemoryInputFile() {
  if (open_files_ != nullptr) --*open_files_;
}

Status MemoryInputFile::Read(uint8_t* buffer, size_t size, size_t* got) {
  size_t n = pos_ >= bytes_.size() ? 0 : std::min(size, bytes_.size() - pos_);
  if (n != 0) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  *got = n;
  return Status::Ok();
}

Status MemoryInputFile::ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
  size_t n = offset >= bytes_.size() ? 0 : std::min(size, bytes_.size() - size_t(offset));
  if (n != 0) std::memcpy(buffer, bytes_.data() + offset, n);
  *got = n;
  return Status::Ok();
}

Status MemoryInputFile::Stamp(FileStamp* now) {
  *now = stamp ? stamp() : FileStamp{bytes_.size(), 0};
  return Status::Ok();
}

Status MemoryInputFile::Seek(uint64_t offset) {
  pos_ = size_t(offset);
  return Status::Ok();
}


std::optional<std::string> FakeEnvironment::Get(std::string_view name) const {
  auto exact = vars.find(std::string(name));
  if (exact != vars.end()) return exact->second;
  for (const auto& [key, value] : vars)
    if (EqualsIgnoringCase(key, name)) return value;
  return std::nullopt;
}

namespace {

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// A file being written: its bytes go straight into its node.
class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryHost& fs, std::string path, std::string name, bool in_place = false)
      : fs_(fs), path_(std::move(path)), name_(std::move(name)), in_place_(in_place) {
    ++fs_.open_files;
  }
  ~MemoryOutputFile() override { (void)Close(); }
  Status Write(std::string_view bytes) override {
    MemoryHost::Node* node = fs_.Find(path_);
    if (!open_ || node == nullptr) return Status::Error(kDosFileNotOpen, "not open");
    if (in_place_ && !wrote_) node->bytes.clear();
    wrote_ = true;
    {
      std::lock_guard<std::mutex> hold(*fs_.sharing_);
      fs_.writes[name_].push_back(bytes.size());
    }
    if (node->bytes.size() + bytes.size() > node->capacity) {
      node->bytes.append(bytes.substr(0, node->capacity - node->bytes.size()));
      return Status::FromErrno(ENOSPC, FileOperation::kWrite, name_);
    }
    node->bytes.append(bytes);
    return Status::Ok();
  }
  Status Sync() override {
    if (!open_) return Status::Error(kDosFileNotOpen, "not open");
    return Status::Ok();
  }
  Status Reserve(uint64_t size) override {
    MemoryHost::Node* node = fs_.Find(path_);
    if (!open_ || node == nullptr) return Status::Error(kDosFileNotOpen, "not open");
    if (size > node->capacity)
      return Status::FromErrno(ENOSPC, FileOperation::kWrite, name_);
    return Status::Ok();
  }
  Status Close() override {
    if (open_) --fs_.open_files;
    open_ = false;
    return Status::Ok();
  }

 private:
  MemoryHost& fs_;
  std::string path_;
  std::string name_;
  bool in_place_;
  bool open_ = true;
  bool wrote_ = false;
};

class MemoryDirectoryLock : public DirectoryLock {
 public:
  MemoryDirectoryLock(MemoryHost& fs, std::string dir)
      : DirectoryLock(dir == "/" ? dir : dir + "/"), fs_(fs), dir_(std::move(dir)) {
    fs_.locked.insert(dir_);
  }
  ~MemoryDirectoryLock() override { fs_.locked.erase(dir_); }

 private:
  MemoryHost& fs_;
  std::string dir_;
};

MemoryHost::MemoryHost() {
  nodes_["/"].is_dir = true;
  AddDir(cwd);
}

MemoryFileSystem::MemoryFileSystem()
    : DosFileSystem(static_cast<MemoryHost&>(*this), [this](char drive) -> std::optional<std::string> {
        auto it = drives.find(drive);
        if (it == drives.end()) return std::nullopt;
        return it->second;
      }) {}

std::string MemoryHost::Absolute(const std::string& host_path) const {
  std::string path = host_path;
  if (path.empty() || path[0] != '/') path = cwd + "/" + path;
  // Fold "//", "/./" and a trailing "/" so that map keys are canonical.
  std::vector<std::string> parts;
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string MemoryHost::Shown(const std::string& host_path) const {
  std::string shown = Absolute(host_path);
  if (host_path.size() > 1 && host_path.back() == '/' && shown != "/") shown += '/';
  return shown;
}

void MemoryHost::AddDir(const std::string& host_path) {
  std::string path = Absolute(host_path);
  if (path != "/") AddDir(Parent(path));
  nodes_[path].is_dir = true;
}

void MemoryHost::AddFile(const std::string& host_path, std::string bytes) {
  std::string path = Absolute(host_path);
  AddDir(Parent(path));
  Node& node = nodes_[path];
  node.is_dir = false;
  node.bytes = std::move(bytes);
}

MemoryHost::Node* MemoryHost::Find(const std::string& host_path) {
  auto it = nodes_.find(Absolute(host_path));
  return it == nodes_.end() ? nullptr : &it->second;
}

const std::string& MemoryHost::Bytes(const std::string& host_path) {
  Node* node = Find(host_path);
  if (node == nullptr) throw std::out_of_range(host_path + " does not exist");
  return node->bytes;
}

Status MemoryHost::Look(const HostPath& host_path, FileOperation operation, std::optional<FileKind>* what) {
  const std::string& path = host_path.text();
  what->reset();
  Node* node = Find(path);
  if (node == nullptr) return Status::Ok();
  // The look at the name itself, as IsFile asks.
  if (operation == FileOperation::kLookUp && !node->lookup_error.ok()) return node->lookup_error;
  if (node->is_dir) *what = FileKind::kDirectory;
  else if (path.back() != '/') *what = node->kind;
  return Status::Ok();
}

Status MemoryHost::OpenInput(const HostPath& host_path, ShareMode share, std::unique_ptr<InputFile>* file) {
  const std::string& path = host_path.text();
  std::string name = Shown(path);
  opened.emplace_back(name, share);
  Node* node = Find(path);
  if (node == nullptr || (path.back() == '/' && !node->is_dir))
    return Status::FromErrno(ENOENT, FileOperation::kOpen, name);
  if (node->is_dir) return Status::FromErrno(EISDIR, FileOperation::kOpen, name).Refusing(FileKind::kDirectory);
  if (!node->open_error.ok()) return node->open_error;
  if (node->kind != FileKind::kRegular)
    return Status::FromErrno(EACCES, FileOperation::kOpen, name).Refusing(node->kind);
  if (share == ShareMode::kDenyWrite && node->locked_for_attempts > 0) {
    --node->locked_for_attempts;
    return Status::Error(kDosSharingViolation, "cannot open " + name + ": locked by another program (error 32)");
  }
  auto opened_file = std::make_unique<MemoryInputFile>(node->bytes, name, &open_files);
  FileStamp at_open{node->bytes.size(), node->modified_ns};
  opened_file->stamp = [this, name, at_open] {
    Node* now = Find(Absolute(name));
    return now == nullptr ? at_open : FileStamp{now->bytes.size(), now->modified_ns};
  };
  *file = std::move(opened_file);
  return Status::Ok();
}

Status MemoryHost::ResolveOutput(const HostPath& host_path, OutputTarget* target) {
  const std::string& path = host_path.text();
  std::string name = Shown(path);
  created.push_back(name);
  Node* parent = Find(Parent(Absolute(path)));
  if (parent == nullptr || !parent->is_dir)
    return Status::FromErrno(ENOENT, FileOperation::kCreate, name);
  Node* node = Find(name);
  if (node != nullptr && node->is_dir)
    return Status::FromErrno(EISDIR, FileOperation::kCreate, name);
  if (node != nullptr && !node->open_error.ok()) return node->open_error;
  if (node != nullptr && node->read_only)
    return Status::FromErrno(EACCES, FileOperation::kCreate, name);
  target->name = Absolute(path);
  target->file = target->name;
  std::string dir = Parent(target->file);
  target->directory = dir == "/" ? dir : dir + "/";
  target->exists = node != nullptr;
  target->in_place = false;
  return Status::Ok();
}

Status MemoryHost::CreateExclusive(const std::string& path, const OutputTarget& like,
                                         std::unique_ptr<OutputFile>* file) {
  Node* parent = Find(Parent(Absolute(path)));
  if (parent == nullptr || !parent->is_dir)
    return Status::FromErrno(ENOENT, FileOperation::kCreate, like.name);
  if (parent->read_only)
    return Status::FromErrno(EACCES, FileOperation::kCreate, like.name);
  if (Exists(Absolute(path)))
    return Status::FromErrno(EEXIST, FileOperation::kCreate, like.name);
  Node* old = like.exists ? Find(like.file) : nullptr;
  size_t capacity = old != nullptr ? old->capacity : std::string::npos;
  Node& fresh = nodes_[Absolute(path)];
  fresh.capacity = capacity;
  *file = std::make_unique<MemoryOutputFile>(*this, Absolute(path), like.name);
  return Status::Ok();
}

Status MemoryHost::OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) {
  Node* node = Find(target.file);
  if (node == nullptr || node->is_dir || node->read_only)
    return Status::FromErrno(EACCES, FileOperation::kCreate, target.name);
  *file = std::make_unique<MemoryOutputFile>(*this, Absolute(target.file), target.name, true);
  return Status::Ok();
}

Status MemoryHost::HardLink(const std::string& existing, const std::string& link,
                                  const std::string& name) {
  Node* node = Find(existing);
  if (node == nullptr) return Status::Error(kDosFileNotFound, "cannot link " + name + " (error 2)");
  if (Exists(Absolute(link))) return Status::Error(kDosFileExists, "cannot link " + name + " (error 80)");
  Node copy = *node;
  nodes_[Absolute(link)] = std::move(copy);
  return Status::Ok();
}

bool MemoryHost::HeldOpen(const std::string& path) {
  Node* node = Find(path);
  return node != nullptr && node->held_open;
}

Status MemoryHost::RenameOver(const std::string& from, const std::string& to,
                                    const std::string& name, bool* held) {
  *held = false;
  auto it = nodes_.find(Absolute(from));
  if (it == nodes_.end() || it->second.is_dir)
    return Status::FromErrno(ENOENT, FileOperation::kRename, name);
  if (HeldOpen(to)) {
    *held = true;
    return Status::Error(kDosSharingViolation, "cannot rename " + name + ": in use (error 32)");
  }
  Node moved = std::move(it->second);
  nodes_.erase(it);
  nodes_[Absolute(to)] = std::move(moved);
  return Status::Ok();
}

Status MemoryHost::RemoveFile(const std::string& path, const std::string& name) {
  std::lock_guard<std::mutex> hold(*sharing_);
  auto it = nodes_.find(Absolute(path));
  if (it == nodes_.end()) return Status::FromErrno(ENOENT, FileOperation::kDelete, name);
  if (it->second.is_dir) return Status::FromErrno(EISDIR, FileOperation::kDelete, name);
  removed.push_back(it->first);
  nodes_.erase(it);
  return Status::Ok();
}

Status MemoryHost::List(const HostPath& host_path, Listing which, std::vector<std::string>* names) {
  const std::string& directory = host_path.text();
  names->clear();
  std::string dir = Absolute(directory);
  Node* node = Find(dir);
  if (node == nullptr)
    return Status::HostFailure(kDosPathNotFound, FileOperation::kList, Shown(directory), std::strerror(ENOENT));
  if (!node->is_dir) return Status::FromErrno(ENOTDIR, FileOperation::kList, Shown(directory));
  if (which == Listing::kAllNames && !node->open_error.ok()) return node->open_error;
  std::string prefix = dir == "/" ? "/" : dir + "/";
  for (const auto& [path, entry] : nodes_) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    if (which == Listing::kRegularFiles && (entry.is_dir || entry.kind != FileKind::kRegular)) continue;
    std::string rest = path.substr(prefix.size());
    if (rest.find('/') == std::string::npos) names->push_back(rest);
  }
  return Status::Ok();
}

bool MemoryHost::CanWrite(const HostPath& host_path) {
  const std::string& path = host_path.text();
  Node* node = Find(path);
  return node != nullptr && !node->read_only;
}

Status MemoryHost::LockDirectory(const HostPath& host_path, std::unique_ptr<DirectoryLock>* lock) {
  const std::string& directory = host_path.text();
  std::string dir = Absolute(directory);
  Node* node = Find(dir);
  if (node == nullptr || !node->is_dir)
    return Status::HostFailure(kDosPathNotFound, FileOperation::kLock, Shown(directory), std::strerror(ENOENT));
  int& busy = busy_for_attempts[dir];
  if (busy > 0 || locked.count(dir) != 0) {
    if (busy > 0) --busy;
    return Status::Error(kDosSharingViolation, "cannot lock " + dir + ": held by another run (error 32)");
  }
  *lock = std::make_unique<MemoryDirectoryLock>(*this, dir);
  return Status::Ok();
}

std::map<std::string, std::string> MemoryHost::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : nodes_)
    if (!node.is_dir) files[path] = node.bytes;
  return files;
}

std::vector<std::string> MemoryHost::Temporaries(const std::string& host_dir) const {
  std::string dir = Absolute(host_dir);
  std::string prefix = dir == "/" ? "/" : dir + "/";
  std::vector<std::string> found;
  for (const auto& [path, node] : nodes_) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view rest = std::string_view(path).substr(prefix.size());
    if (rest.find('/') == std::string::npos && IsOutputTemporaryName(rest)) found.push_back(path);
  }
  return found;
}

Status MemoryHost::MakeDirectory(const HostPath& host_path) {
  const std::string& host = host_path.text();
  std::string path = Absolute(host);
  if (Node* node = Find(path)) {
    if (node->is_dir) return Status::Ok();
    return Status::FromErrno(EEXIST, FileOperation::kCreate, path);
  }
  Node* parent = Find(Parent(path));
  if (parent == nullptr || !parent->is_dir) return Status::FromErrno(ENOENT, FileOperation::kCreate, path);
  if (parent->read_only) return Status::FromErrno(EACCES, FileOperation::kCreate, path);
  created.push_back(path);
  nodes_[path].is_dir = true;
  return Status::Ok();
}

std::string RecordingConsole::PlainText() const {
  std::string text;
  for (const Piece& piece : pieces) text += PlainConsole::ToPlain(piece.text);
  return text;
}

std::string RecordingConsole::TextWithAttr(uint8_t attr) const {
  std::string text;
  for (const Piece& piece : pieces)
    if (piece.attr == attr) text += piece.text;
  return text;
}

}  // namespace logtally
