/*
 * ChassisState.h - what a board of the simulated chassis keeps while it
 * stays powered: the FPGA's configuration, the EEPROM's content and the
 * I/O bank bypass. One small text file per board in the chassis folder
 * (ZORVAN_SIM_STATE, or a per-user default), shared by every run and by
 * the ZorvanSimChassis command, which use this same code.
 *
 * Registers, board memory and events are not kept: they change many times
 * in every test and the memory would cost the DMA test its speed.
 */
#ifndef ZORVAN_CHASSIS_STATE_H
#define ZORVAN_CHASSIS_STATE_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "SimModel.h"
#include "StatePlatform.h"

namespace zsim
{

/* Switching a board on: the FPGA configures itself from the EEPROM, when
   that holds a configuration, and the banks take their default routing. */
void PowerOn(BoardState &state);

/* Where the chassis keeps its state. bKept false: every run starts fresh
   (ZORVAN_SIM_STATE=none, or a folder that was refused). */
struct ChassisStore
{
    bool bOpen = false;
    bool bKept = false;
    bool bDieBeforeRename = false; /* a write ends the process before its rename */
    bool bWarnedWrite = false;
    StateFolder folder;
};

/* Opens the folder the settings name. False when a folder was wanted but
   refused. pvWarnings receives whole warning lines, each szPrefix first:
   a refusal (szRefused, then the reason, the folder and the remedy) and
   an XDG_RUNTIME_DIR passed over for the default folder. */
bool OpenChassisStore(const ChassisSettings &settings, ChassisStore *pStore, const char *szPrefix,
                      const char *szRefused, std::vector<std::string> *pvWarnings);
void CloseChassisStore(ChassisStore *pStore);

/* The board's state file, and the slot of a state file's name (-1 for
   any other name). */
std::string StateFileName(int nSlot);
int SlotOfStateFile(const std::string &sName);

/* The file's text for a board, and back. ParseBoardState returns the
   reason the text is refused, empty when it is accepted. */
std::string FormatBoardState(int nSlot, int nModel, const BoardState &state);
std::string ParseBoardState(const std::string &sText, int nSlot, int nModel, BoardState *pState);

/* The board's kept state, read under a shared lock: factory state when
   there is no file. False, with the factory state and psProblem, when the
   file cannot be read or is refused; psProblem names the file but not
   the folder, which the caller names last. */
bool ReadBoardState(const ChassisStore &store, int nSlot, int nModel, BoardState *pState,
                    std::string *psProblem);

/* Reads, changes and writes the board's state under its lock. A kept
   store starts from the file (factory state when it is missing or
   refused: psDamage then says why); pState receives the changed state
   even when it could not be written (false, psProblem). A store that is
   not kept changes *pState alone. */
bool ChangeBoardState(ChassisStore &store, int nSlot, int nModel,
                      const std::function<void(BoardState &)> &fnChange, BoardState *pState,
                      std::string *psProblem, std::string *psDamage);

/* Factory state for the whole folder: every board's file removed under
   its lock. */
bool ForgetAllBoardStates(const ChassisStore &store, std::string *psProblem);

/* The library's store, which the model's KeptBoardState and Keep*
   functions (SimModel.h) use, st.mtx held: closed, so that the next use
   opens the folder the settings name; and whether its writes end the
   process before their rename (a test control). */
void CloseLibraryStore();
void SetLibraryStoreDiesBeforeRename(bool bDie);

} // namespace zsim

#endif /* ZORVAN_CHASSIS_STATE_H */
