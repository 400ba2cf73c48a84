#pragma once

// Gives back memory that start-up and other bursts of work left behind: the
// database connection's cached pages that no statement holds (they are read
// again when a query needs them), then the allocator's free pages in every
// thread's arena. A library of 100k clips leaves several megabytes of both
// after start-up (the first page, the review map's newest clips, parsing);
// none of it is needed until the user asks for something.
//
// Runs on the database thread, so it never waits behind or blocks a query.

#include <QFuture>

#include <functional>

namespace korvel {

class KorvelDatabase;

QFuture<void> releaseUnusedMemory(KorvelDatabase& db);

// Hands the allocator's free pages in every arena back to the system (glibc's
// `malloc_trim`; nothing elsewhere). Any thread.
void trimAllocator();

// Gives back, while a run of work goes on, the database connection's cached
// pages that no statement holds and then the allocator's free pages (`trim`),
// on the database thread between two of its tasks. Nothing that the run
// still needs is ended (the text recognition program stays). Paced by
// `MemoryReleasePace` (memory_release_pace.h).
QFuture<void> releaseMemoryDuringWork(KorvelDatabase& db, std::function<void()> trim = trimAllocator);

// Adds what a part of the application keeps for speed and can make again (the
// text recognition program with its model, tens of megabytes) to every release: `release` runs
// on a worker, beside the database's part, and the allocator's free pages go
// back after it. It must not wait for work in progress (skip what is in use).
// Any thread; kept for the life of the process.
void addIdleMemoryRelease(std::function<void()> release);

// Asks for a release a moment later, after work that leaves memory behind
// (a closed preview: its decoded pictures, parsed tables and document text).
// Requests close together make one release. UI thread.
void requestMemoryRelease();
// Where the requests go (the root application's timer); none: they are dropped.
void setMemoryReleaseRequestHandler(std::function<void()> handler);

// Sets the allocator up for a long-running program that works in bursts.
// - Two arenas. By default glibc gives threads that allocate at the same time
//   arenas of their own, up to eight per core; the web engine's and the media
//   framework's threads leave a few live blocks in each, and a released page
//   must be wholly free, so every arena keeps megabytes that the release
//   cannot give back (about 50 MiB over a walk of 50 previews). A
//   MALLOC_ARENA_MAX set by the user is left as it is.
// - Freed memory at the top of an arena is kept up to 32 MiB instead of being
//   handed back at once. With the default threshold a run of copies gives
//   pages back and faults them in again on every clip (a fifth of the
//   ingest's time); the release above gives all of it back once the work
//   pauses. A MALLOC_TRIM_THRESHOLD_ set by the user is left as it is.
// Called as the application starts, before any thread.
void configureAllocator();

}  // namespace korvel
