// The store-wide exclusion: several threads at once, with an observer that calls the store
// back from inside the change notification.
#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace core::testing {
namespace {

class ClipStoreConcurrencyTest : public StoreTest {};

TEST_F(ClipStoreConcurrencyTest, FourThreadsLoseNothingAndNeverDeadlock) {
    open();
    store->setRetentionLimit(0);
    std::atomic<int> reentrantReads{0};
    // Runs inline on each posting thread, after the store's lock is released.
    const auto observer = base::NotificationCenter::defaultCenter().addObserver(
        ClipStore::didChangeNotification, store.get(), nullptr, [&](const base::Notification&) {
            store->fetchHistory(1);
            store->search("thread", 5);
            ++reentrantReads;
        });

    constexpr int kThreads = 4;
    constexpr int kPerThread = 60;
    std::vector<std::vector<int64_t>> inserted(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const auto item = store->insert(
                    "thread" + std::to_string(t) + " item " + std::to_string(i), ClipKind::text);
                if (item) inserted[t].push_back(item->id);
                store->search("thread" + std::to_string(t), 20);
                if (i % 3 == 2) store->deleteClip(inserted[t][inserted[t].size() - 2]);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    base::NotificationCenter::defaultCenter().removeObserver(observer);

    std::set<int64_t> all;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(inserted[t].size(), static_cast<size_t>(kPerThread)) << t;
        all.insert(inserted[t].begin(), inserted[t].end());
        for (int i = 0; i < kPerThread; ++i) {
            const auto item = store->clip(inserted[t][i]);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->text, "thread" + std::to_string(t) + " item " + std::to_string(i));
            EXPECT_EQ(item->deleted, i % 3 == 1) << t << " " << i;
        }
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(store->fetchHistory(1000).size(), static_cast<size_t>(kThreads * kPerThread * 2 / 3));
    EXPECT_EQ(reentrantReads.load(), takePosts());
}

}  // namespace
}  // namespace core::testing
