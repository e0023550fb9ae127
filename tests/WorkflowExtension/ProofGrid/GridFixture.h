/*
 * A proof grid wired onto the fakes, where the test plays each download's answers and ticks the
 * thumbnail poll timers itself. DrivenDownloads records every download call with its callbacks and
 * runs none of them. ManualTimers hands the grid timers whose state it keeps, so tickAll can run
 * the running ones on demand. GridFixture builds services, environment, dashboard and grid in
 * member order, each from the ones declared before it.
 */
#pragma once

// A proof grid on the fakes, with a proof service whose downloads the test drives by hand and
// thumbnail polls on a clock the test moves.

#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Components/Dashboard/InboxViewModel.h"
#include "WorkflowExtension/Components/ProofCard/ThumbnailWatcher.h"
#include "WorkflowExtension/Controllers/Environment.h"

#include "../../Support/FakeServices.h"

#include <memory>

// The fixtures' service, except that a download stops after the call: the test plays its answers.
class DrivenDownloads : public FakeProofService
{
public:
    struct Download
    {
        QString proofId;
        Callback<> start;
        ProgressHandler progress;
        Callback<const QUrl &> success;
        Failure failure;
    };
    // Each downloadFile call, in call order; a test answers one by calling its start, progress,
    // success or failure.
    QList<Download> downloads;

    void downloadFile(QObject *, const Halvane::Proof &proof, Callback<> start, ProgressHandler progress,
                      Callback<const QUrl &> success, Failure failure) override
    {
        // No callback runs here, so the download stays pending until the test answers it.
        downloads.append({proof.id, std::move(start), std::move(progress), std::move(success), std::move(failure)});
    }
};

// Timers that tick only when the test says so.
class ManualTimers
{
public:
    struct State
    {
        bool active = false;
        int intervalMs = 0;
        std::function<void()> tick;
    };

    // Each timer made gets a new State kept in m_states; the shared State outlives its Timer, and
    // the destructor marks it inactive, so tickAll skips destroyed timers.
    PollTimerFactory factory()
    {
        return [this] {
            auto state = std::make_shared<State>();
            m_states.append(state);
            return std::make_unique<Timer>(state);
        };
    }
    // Ticks every running timer once; returns how many ran.
    int tickAll()
    {
        int ran = 0;
        // Iterates a copy, since a tick may make new timers that append to m_states; those are not
        // ticked in this pass.
        for (const auto &state : QList(m_states))
            if (state->active) {
                state->tick();
                ++ran;
            }
        return ran;
    }
    int active() const
    {
        return int(std::count_if(m_states.begin(), m_states.end(), [](const auto &s) { return s->active; }));
    }
    // Counts every timer ever made, destroyed ones included.
    int made() const { return int(m_states.size()); }

private:
    class Timer final : public PollTimer
    {
    public:
        explicit Timer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        ~Timer() override { m_state->active = false; }
        void start(int intervalMs, std::function<void()> tick) override
        {
            m_state->intervalMs = intervalMs;
            m_state->tick = std::move(tick);
            m_state->active = true;
        }
        void stop() override { m_state->active = false; }
        bool isActive() const override { return m_state->active; }

    private:
        std::shared_ptr<State> m_state;
    };

    QList<std::shared_ptr<State>> m_states;
};

struct GridFixture
{
    FakeServices fakes;
    DrivenDownloads service;
    // Members are built in declaration order, so service and fakes exist before services binds
    // them, and environment, dashboard and grid follow in turn.
    ExtensionServices services{service,
                               fakes.sessionStore,
                               fakes.standardDefaults,
                               fakes.appGroupDefaults,
                               fakes.workspace,
                               fakes.filePanels,
                               fakes.alerts,
                               fakes.notifications,
                               fakes.localNotifications,
                               fakes.network,
                               fakes.launcher,
                               QStringLiteral("1.0.0"),
                               fakes.caches.path(),
                               [] { return nullptr; }};
    Environment environment{services};
    DashboardViewModel dashboard{environment};
    ManualTimers timers;
    InboxViewModel grid{dashboard, timers.factory()};
};
