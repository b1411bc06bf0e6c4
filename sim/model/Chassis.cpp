/*
 * Chassis.cpp - the chassis settings: which model sits in which slot
 * (ZORVAN_SIM_BOARDS), how long its loads take, how often and how soon
 * its events come (the ZORVAN_SIM_*_MS variables), how fast its DMA link
 * is (ZORVAN_SIM_DMA_RATE, ZORVAN_SIM_DMA_COST_US), and where it keeps its
 * state between runs (ZORVAN_SIM_STATE).
 */
#include "Settings.h"
#include "SimModel.h"

namespace zsim
{

/* Slot 1 QT410, 2 QT410E, 7 QT720, 8 QT720E, address 0x60c QT410. A slot
   is read as the program reads its first argument. */
static void ReadChassis(ChassisSettings &chassis)
{
    chassis.mapChassis = {{1, 0}, {2, 1}, {7, 2}, {8, 3}, {0x60c, 0}};
    const char *szValue = GetControl("ZORVAN_SIM_BOARDS");
    if (!szValue)
        return;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        size_t nEqual = sEntry.find('=');
        std::string sSlot = Trim(sEntry.substr(0, nEqual));
        std::string sModel = nEqual == std::string::npos ? "" : Trim(sEntry.substr(nEqual + 1));
        short nSlot = 0;
        NUMBER_RESULT result = ParseSlot(sSlot.c_str(), &nSlot);
        int nModel = FindModel(sModel);
        if (nEqual != std::string::npos && result != NUMBER_OK)
        {
            WarnControl("ignoring ZORVAN_SIM_BOARDS entry \"%s\": the %s", sEntry.c_str(),
                        SlotRefusal(sSlot, result).c_str());
            continue;
        }
        if (nEqual == std::string::npos || (nModel < 0 && sModel != "none"))
        {
            WarnControl("ignoring ZORVAN_SIM_BOARDS entry \"%s\": expected SLOT=MODEL with MODEL "
                        "QT410, QT410E, QT720, QT720E or none",
                        sEntry.c_str());
            continue;
        }
        if (nModel < 0)
            chassis.mapChassis.erase(nSlot);
        else
            chassis.mapChassis[nSlot] = nModel;
    }
}

void ReadChassisSettings(ChassisSettings *pSettings)
{
    ChassisSettings chassis;
    ReadChassis(chassis);
    ReadMilliseconds("ZORVAN_SIM_LOAD_VOLATILE_MS", &chassis.nLoadVolatileMs);
    ReadMilliseconds("ZORVAN_SIM_LOAD_EEPROM_MS", &chassis.nLoadEepromMs);
    ReadMilliseconds("ZORVAN_SIM_EVENT_PERIOD_MS", &chassis.nEventPeriodMs);
    ReadMilliseconds("ZORVAN_SIM_PULSE_DELAY_MS", &chassis.nPulseDelayMs);
    ReadNumber("ZORVAN_SIM_DMA_RATE", "a rate in MB/s", 1, 1000000, &chassis.dmaLink.nRateMBps);
    ReadNumber("ZORVAN_SIM_DMA_COST_US", "a number of microseconds", 0, 1000000,
               &chassis.dmaLink.nCostUs);
    /* Set but empty means the default folder, as unset does. Read whole,
       also where a folder's name lies outside the ANSI code page. */
    std::string sState = HostVariable("ZORVAN_SIM_STATE");
    chassis.bStateNone = sState == "none";
    if (!chassis.bStateNone)
        chassis.sStateFolder = sState;
    *pSettings = std::move(chassis);
}

} // namespace zsim
