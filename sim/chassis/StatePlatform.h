/*
 * StatePlatform.h - the host's side of the chassis state kept between
 * runs: the state folder, advisory locks on lock files that are never
 * renamed, whole-file reads and atomic replacement.
 *
 * Every failure comes back as a text naming what failed and why, for the
 * one warning line the caller prints. One file per platform
 * (StatePosix.cpp, StateWindows.cpp) implements them.
 */
#ifndef ZORVAN_STATE_PLATFORM_H
#define ZORVAN_STATE_PLATFORM_H

#include <string>
#include <vector>

namespace zsim
{

/* An open state folder: a descriptor on POSIX, so that files are reached
   through the folder that passed the checks and not through its name
   again; the path on Windows. */
struct StateFolder
{
    std::string sPath; /* as named, in UTF-8 */
    int fd = -1;
#ifdef _WIN32
    std::wstring wsPath; /* absolute, \\?\ first: no MAX_PATH limit */
#endif
};

/* The per-user folder used when ZORVAN_SIM_STATE is not set; empty when
   the host gives no place for one. POSIX: $XDG_RUNTIME_DIR/zorvan-sim
   when XDG_RUNTIME_DIR is usable (an absolute path to an existing folder
   of the user's, closed to others), else /tmp/zorvan-sim-<uid>; psNote
   then says what XDG_RUNTIME_DIR is, when it was set. */
std::string DefaultStateFolder(std::string *psNote);

/* Opens the folder, creating it with mode 0700 if missing (bParents:
   missing parents too). On POSIX it is used only if it is a real folder,
   not a symbolic link, owned by the user and closed to others. psWhy says
   what "the folder" is or why it cannot be used ("is open to other users
   (mode 0755)"); *pbChmod: chmod 700 would make it usable. */
bool OpenStateFolder(const std::string &sPath, bool bParents, StateFolder *pFolder,
                     std::string *psWhy, bool *pbChmod);
void CloseStateFolder(StateFolder *pFolder);

/* An advisory lock on a lock file in the folder, held until Unlock. */
struct FileLock
{
    int fd = -1;
    void *hFile = nullptr;
};
/* bExclusive for a change, creating the lock file; shared for a read,
   which creates nothing: without a lock file the read goes on unlocked,
   as nobody has changed the board yet. Blocks until granted. A lock file
   that is no regular file is refused, never waited on. */
bool LockStateFile(const StateFolder &folder, const std::string &sName, bool bExclusive,
                   FileLock *pLock, std::string *psWhy);
void UnlockStateFile(FileLock *pLock);

/* 1 read, 0 no such file, -1 failed or no regular file (psWhy). */
int ReadStateFile(const StateFolder &folder, const std::string &sName, std::string *psText,
                  std::string *psWhy);
/* Writes sTempName, then renames it over sName. bDieBeforeRename: the
   process ends as if killed between the two, for the tests. A write the
   system refuses leaves no temporary file and sName as it was; a
   temporary file that is no regular file is left alone and refused. */
bool ReplaceStateFile(const StateFolder &folder, const std::string &sName,
                      const std::string &sTempName, const std::string &sText, bool bDieBeforeRename,
                      std::string *psWhy);
/* A missing file counts as removed. */
bool RemoveStateFile(const StateFolder &folder, const std::string &sName, std::string *psWhy);
/* The names of the folder's entries. */
bool ListStateFolder(const StateFolder &folder, std::vector<std::string> *pvNames,
                     std::string *psWhy);

} // namespace zsim

#endif /* ZORVAN_STATE_PLATFORM_H */
