// The dashboard's work per search keystroke and per order change, on 2,000 proofs across the three
// folders: filter + sort + the keyed update of the list model that QML sees, as the dashboard runs
// it on a trigger change, against a bare filter + sort of the same list. Run by hand:
//     bench_dashboard [rounds]

#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using Halvane::Proof;
using Halvane::ProofOrderingEnum;

namespace {

ProofLists makeLists()
{
    const QStringList words{"Spring", "campaign", "spot", "final", "cut", "Director's", "review", "Teaser",
                            "Édition", "trailer", "colour", "grade", "Büro", "launch", "promo", "30s"};
    QRandomGenerator random(2000);
    ProofLists lists(3);
    const int sizes[3] = {1000, 600, 400};
    int n = 0;
    for (int folder = 0; folder < 3; ++folder)
        for (int i = 0; i < sizes[folder]; ++i, ++n) {
            Proof p;
            p.id = QStringLiteral("proof-%1").arg(n);
            QStringList name;
            for (int w = 0; w < 4; ++w)
                name.append(words.at(random.bounded(words.size())));
            p.name = name.join(u' ') + QStringLiteral(" %1").arg(n);
            p.status = QList<int>{0, 10, 30, 50, 60, 70}.at(random.bounded(6));
            p.commentCount = random.bounded(40);
            p.version = QString::number(random.bounded(12) + 1);
            p.fileId = QStringLiteral("file-%1").arg(n);
            p.fileExtension = QStringLiteral("mov");
            if (random.bounded(10))
                p.createdDate = QDateTime::fromSecsSinceEpoch(1700000000 + random.bounded(5000000), Qt::UTC);
            if (random.bounded(3))
                p.dueDate = QDateTime::fromSecsSinceEpoch(1710000000 + random.bounded(5000000), Qt::UTC);
            lists[folder].append(p);
        }
    return lists;
}

struct Figures
{
    std::vector<double> ms;
    double mean() const
    {
        double sum = 0;
        for (double v : ms)
            sum += v;
        return ms.empty() ? 0 : sum / double(ms.size());
    }
    double quantile(double q) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[size_t(q * double(sorted.size() - 1))];
    }
};

void print(const char *what, const Figures &model, const Figures &bare)
{
    std::printf("%-34s model: mean %.3f ms, median %.3f ms, 95%% %.3f ms, max %.3f ms | bare filter+sort: mean "
                "%.3f ms | ratio %.2f\n",
                what, model.mean(), model.quantile(0.5), model.quantile(0.95), model.quantile(1.0), bare.mean(),
                bare.mean() > 0 ? model.mean() / bare.mean() : 0.0);
}

// Types `term` one character at a time and deletes it again, with `order` in force.
void keystrokes(ProofsModel &model, FilterOptions &options, const ProofLists &lists, const QString &term,
                Figures &withModel, Figures &bare)
{
    QStringList steps;
    for (int i = 1; i <= term.size(); ++i)
        steps.append(term.left(i));
    for (int i = term.size() - 1; i >= 0; --i)
        steps.append(term.left(i));
    QElapsedTimer timer;
    for (const QString &text : std::as_const(steps)) {
        timer.start();
        options.setSearchText(text); // the dashboard re-filters on the trigger change
        withModel.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const auto list = filteredAndOrdered(lists, options.selectedFolder().id, text, options.status(),
                                             options.order(), options.reverseOrder());
        bare.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (list.size() != model.filteredProofs().size())
            std::fprintf(stderr, "mismatch\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const ProofLists lists = makeLists();
    std::printf("%lld proofs: Inbox %lld, Outbox %lld, Sent %lld; %d rounds\n",
                lists[0].size() + lists[1].size() + lists[2].size(), lists[0].size(), lists[1].size(),
                lists[2].size(), rounds);

    ProofsModel model;
    FilterOptions options;
    QObject::connect(&options, &FilterOptions::triggerChanged, &model, [&] { model.filterProofs(options); });
    model.setProofsLists(lists);
    model.filterProofs(options);

    const QList<ProofOrderingEnum> orders = Halvane::allCases<ProofOrderingEnum>();
    for (const ProofOrderingEnum order : orders) {
        options.setOrder(order);
        Figures withModel, bare;
        for (int r = 0; r < rounds; ++r)
            keystrokes(model, options, lists, QStringLiteral("spot cut"), withModel, bare);
        const QByteArray label = "keystroke, Inbox, " + caseName(order).toUtf8();
        print(label.constData(), withModel, bare);
    }

    Figures withModel, bare;
    QElapsedTimer timer;
    options.setSearchText({});
    for (int r = 0; r < rounds; ++r)
        for (const ProofOrderingEnum order : orders)
            for (const bool reverse : {false, true}) {
                timer.start();
                options.setOrder(order);
                options.setReverseOrder(reverse);
                withModel.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.start();
                filteredAndOrdered(lists, 0, {}, std::nullopt, order, reverse);
                bare.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
    print("order change, Inbox, every order", withModel, bare);
    return 0;
}
