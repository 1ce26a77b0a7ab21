// Fixture: each marked line must be reported, the rest not.
Routine Sample(Ref<Target> ref, int* p) {
  co_await WaitUntil([ref] { return ref->done; });          // reported
  co_await RunOn(ref,
                 [ref, p](int d) { return d; });           // reported (line 4)
  co_await Run(Holder{ref});                               // reported
  co_await NextFrame{};
  co_await WaitUntil([] { return true; });
  auto wait = WaitUntil([ref] { return ref->done; });
  co_await std::move(wait);
  co_await values[2];
  // co_await WaitUntil([ref] { return true; });
  const char* text = "co_await WaitUntil([ref] {})";
  co_await WaitForSeconds(0.5f);
  co_await [](int* q) -> Routine { co_await NextFrame(); }(p);
}
