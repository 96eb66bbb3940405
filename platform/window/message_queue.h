// Per-thread message queues, sent messages, quit and timers.
//
// Every thread gets its own queue the first time it uses one of these calls. The owner thread
// reads it (GetMessageW, PeekMessageW); PostMessageW, PostThreadMessageW and SendMessageW are safe
// from any thread. SendMessageW to a window of another thread blocks the sender until the owner
// has run the window procedure; while it waits the sender serves messages sent to it, and so does
// a thread waiting in GetMessageW, so two threads sending to each other never deadlock. Messages
// to a window whose thread has ended fail (0 / FALSE, ERROR_INVALID_WINDOW_HANDLE).
// Retrieval order: sent messages, posted messages, input, WM_QUIT, WM_PAINT, WM_TIMER.
#pragma once

#include "platform/types.h"
#include "platform/window/messages.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN from a key that types text posts WM_CHAR
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // null hwnd: the calling thread
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);  // ends only the calling thread's loop
BOOL WaitMessage();

// Timers fire as WM_TIMER (wParam the id, lParam the callback if any) on the thread that owns
// the window (or the calling thread for a null window). A period is never shorter than 10 ms;
// a late timer fires once, then keeps its period from then on.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

DWORD GetTickCount();        // milliseconds since an arbitrary start, wraps after 49.7 days
DWORD GetCurrentThreadId();  // the kernel's thread id
DWORD GetMessageTime();      // time of the last message retrieved by this thread

inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
