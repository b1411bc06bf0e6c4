/*
 * Events.cpp - event 1 and the library's one event thread.
 *
 * The thread starts when a pulse is scheduled or a self-raising board is
 * enabled, sleeps on a condition variable until the next pulse or period
 * is due, and calls callbacks without holding the state lock, so that a
 * callback may call the driver and the main thread never waits on it.
 * Disabling an event waits for a running callback to return, so that no
 * callback comes after ZorvanSetEvent(..., 0, ...) has returned.
 */
#include "SimInternal.h"

namespace zsim
{

static bool IsSelfRaising(const SimState &st, const Board &board)
{
    return g_aModels[board.nModel].bBypass && st.ctl.nEventPeriodMs > 0;
}

static void Deliver(std::unique_lock<std::mutex> &lk, SimState &st, Board &board)
{
    if (!board.bEventEnabled)
        return;
    if ((st.ctl.nDelivery & DELIVER_CALLBACK) && board.pfnCallback)
    {
        ZORVAN_EVENT_CALLBACK pfnCallback = board.pfnCallback;
        int nHandle = board.nHandle, nParam = board.nParam;
        st.bInCallback = true;
        lk.unlock();
        pfnCallback(nHandle, 1, nParam);
        lk.lock();
        st.bInCallback = false;
    }
    if (st.ctl.nDelivery & DELIVER_WAIT)
        board.nPending++;
    st.cvWaiters.notify_all();
}

static void EventThreadMain(std::shared_ptr<EventThreadControl> pControl)
{
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    while (!pControl->bStop)
    {
        Clock::time_point tNow = Clock::now();
        Clock::time_point tNext = Clock::time_point::max();
        Board *pDue = nullptr;
        for (size_t n = 0; n < st.vPulses.size() && !pDue; n++)
            if (st.vPulses[n].first <= tNow)
            {
                pDue = st.vPulses[n].second;
                st.vPulses.erase(st.vPulses.begin() + (long)n);
            }
            else if (st.vPulses[n].first < tNext)
                tNext = st.vPulses[n].first;
        for (size_t n = 0; n < st.vpBoards.size() && !pDue; n++)
        {
            Board &board = *st.vpBoards[n];
            if (!board.bEventEnabled || !IsSelfRaising(st, board))
                continue;
            if (board.tNextPeriodic <= tNow)
            {
                pDue = &board;
                board.tNextPeriodic += std::chrono::milliseconds(st.ctl.nEventPeriodMs);
                /* A callback that overran does not make the periods bunch up. */
                if (board.tNextPeriodic <= tNow)
                    board.tNextPeriodic = tNow + std::chrono::milliseconds(st.ctl.nEventPeriodMs);
            }
            else if (board.tNextPeriodic < tNext)
                tNext = board.tNextPeriodic;
        }
        if (pDue)
            Deliver(lk, st, *pDue);
        else if (tNext == Clock::time_point::max())
            st.cvEventThread.wait(lk);
        else
            st.cvEventThread.wait_until(lk, tNext);
    }
    pControl->bDone = true;
    st.cvWaiters.notify_all();
}

static void EnsureEventThread(SimState &st)
{
    if (st.pThreadControl)
    {
        st.cvEventThread.notify_all();
        return;
    }
    st.pThreadControl = std::make_shared<EventThreadControl>();
    st.thrEvents = std::thread(EventThreadMain, st.pThreadControl);
    st.idEventThread = st.thrEvents.get_id();
}

void SchedulePulse(SimState &st, Board &board)
{
    st.vPulses.push_back({Clock::now() + std::chrono::milliseconds(st.ctl.nPulseDelayMs), &board});
    EnsureEventThread(st);
}

void EnableEvent(SimState &st, Board &board, ZORVAN_EVENT_CALLBACK pfnCallback, int nParam)
{
    bool bWasEnabled = board.bEventEnabled;
    board.bEventEnabled = true;
    board.pfnCallback = pfnCallback;
    board.nParam = nParam;
    if (IsSelfRaising(st, board))
    {
        if (!bWasEnabled)
            board.tNextPeriodic = Clock::now() + std::chrono::milliseconds(st.ctl.nEventPeriodMs);
        EnsureEventThread(st);
    }
}

void DisableEvent(std::unique_lock<std::mutex> &lk, SimState &st, Board &board)
{
    board.bEventEnabled = false;
    board.pfnCallback = nullptr;
    board.nParam = 0;
    if (std::this_thread::get_id() != st.idEventThread)
        st.cvWaiters.wait(lk, [&st] { return !st.bInCallback; });
}

short WaitForEvent(std::unique_lock<std::mutex> &lk, SimState &st, Board &board, int nTimeoutMs)
{
    Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    st.cvWaiters.wait_until(lk, tEnd, [&board] { return board.nPending > 0; });
    if (board.nPending == 0)
        return Fail(ZV_TIMEOUT, FormatText("No event 1 within %d ms", nTimeoutMs));
    board.nPending--;
    return ZV_OK;
}

/* Joins unless the thread is the caller (exit() or a disable from inside a
   callback) or does not come back in time (a callback that never
   returns): then it is let go, and finds its stop flag when it wakes. */
static void StopLocked(std::unique_lock<std::mutex> &lk, SimState &st)
{
    std::shared_ptr<EventThreadControl> pControl = st.pThreadControl;
    if (!pControl)
        return;
    std::thread thr = std::move(st.thrEvents);
    st.pThreadControl.reset();
    st.idEventThread = std::thread::id();
    pControl->bStop = true;
    st.cvEventThread.notify_all();
    if (thr.get_id() == std::this_thread::get_id())
    {
        thr.detach();
        return;
    }
    bool bDone =
        st.cvWaiters.wait_for(lk, std::chrono::seconds(2), [&pControl] { return pControl->bDone; });
    lk.unlock();
    if (bDone)
        thr.join();
    else
        thr.detach();
    lk.lock();
}

void StopEventThread()
{
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    StopLocked(lk, st);
}

void StopEventThreadIfIdle()
{
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    if (std::this_thread::get_id() == st.idEventThread || !st.vPulses.empty())
        return;
    for (const std::unique_ptr<Board> &pBoard : st.vpBoards)
        if (pBoard->bEventEnabled)
            return;
    StopLocked(lk, st);
}

} // namespace zsim
