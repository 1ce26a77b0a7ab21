/*
 * Exercises field reflection and the JSON reading and writing built on it, using small records
 * declared at the top. Each record is listed through a macro, which is what makes Reflect describe
 * it and JsonUtility convert it. The tests then compare exact JSON text, field metadata and error
 * messages, so field order and wording are part of what they pin down. Percent bypasses field
 * listing with its own codec, specialized ahead of the tests because a specialization must be
 * declared before code that instantiates it. The last test adds object references, which are
 * recorded by a context during reading and assigned afterwards.
 */
#include "platform/engine/io/reflection.h"

#include <gtest/gtest.h>

#include "platform/engine/io/json_utility.h"

namespace outer::inner {

struct Unit {
  int Health = 3;
  std::string Name = "unit";
};
// The order given here is the order of the fields in the metadata and in the written JSON.
OSTREL_FIELDS(Unit, Health, Name)

struct Elite : Unit {
  int Bonus = 1;
  std::vector<int> Banners;
};
// Only the added fields are listed. Those of Unit come in through the named base and precede them.
OSTREL_FIELDS_DERIVED(Elite, Unit, Bonus, Banners)

struct Champion : Elite {
  bool Crowned = false;
};
OSTREL_FIELDS_DERIVED(Champion, Elite, Crowned)

// Private fields through the member form.
class Counter {
 public:
  int value() const { return value_; }

 private:
  int value_ = 0;
  float rate_ = 0.5f;
  OSTREL_MEMBER_FIELDS(Counter, value_, rate_)
};

// A kind of another layer: written as "50%".
struct Percent {
  int amount = 0;
};

// Covers a custom-coded value on its own, the same kind inside a list, and a nested record.
struct Holder {
  Percent Share;
  std::vector<Percent> History;
  Unit Leader;
};
OSTREL_FIELDS(Holder, Share, History, Leader)

struct Empty {};
OSTREL_FIELDS(Empty)

// A record nested in a class, listed from the enclosing namespace.
class SaveSlots {
 public:
  struct Info {
    std::optional<std::string> SlotGUID;
    std::optional<std::string> PartyName;
    int64_t Timestamp = 0;
  };
};
OSTREL_FIELDS(SaveSlots::Info, SlotGUID, PartyName, Timestamp)

class SecretCounter : public Counter {
  std::string label_ = "c";
  OSTREL_MEMBER_FIELDS_DERIVED(SecretCounter, Counter, label_)
};

// Has no field list on purpose, to check what Reflect and Reflected answer for such a type.
struct NotListed {
  int x = 0;
};

}  // namespace outer::inner

struct GlobalRecord {
  int Level = 2;
};
OSTREL_FIELDS(GlobalRecord, Level)

template <>
struct ostrel::JsonCodec<outer::inner::Percent> {
  static Json Write(const outer::inner::Percent& p) { return std::to_string(p.amount) + "%"; }
  static void Read(const Json& json, outer::inner::Percent& p, const std::string& path) {
    if (!json.is_string()) ThrowJsonTypeError(path, "percentage", json);
    // get_ref throws the JSON library's own type error on a non-string, so the check above must
    // come first to report the path.
    const std::string& text = json.get_ref<const std::string&>();
    // The empty test has to precede back(), which is undefined on an empty string.
    if (text.empty() || text.back() != '%') throw JsonError(path, "expected a percentage, got \"" + text + "\"");
    // Drops the sign before converting: "20%" has length 3, so substr(0, 2) gives "20" and amount
    // becomes 20.
    p.amount = std::stoi(text.substr(0, text.size() - 1));
  }
};

namespace {

using namespace outer::inner;
using ostrel::FieldKind;
using ostrel::Json;
using ostrel::JsonError;
using ostrel::JsonUtility;
using ostrel::Reflect;

TEST(Reflection, FieldsCarryNameKindAndTypeName) {
  const ostrel::TypeInfo& info = Reflect<Elite>();
  EXPECT_EQ(info.name(), "outer.inner.Elite");
  // Two fields from Unit plus two from Elite. It is an ASSERT because the indexing below would run
  // past a shorter list.
  ASSERT_EQ(info.fields().size(), 4u);
  EXPECT_EQ(info.fields()[0].name(), "Health");  // base fields first
  EXPECT_EQ(info.fields()[1].name(), "Name");
  EXPECT_EQ(info.fields()[2].name(), "Bonus");
  EXPECT_EQ(info.fields()[3].name(), "Banners");
  EXPECT_EQ(info.fields()[0].kind(), FieldKind::Int32);
  EXPECT_EQ(info.fields()[1].kind(), FieldKind::String);
  EXPECT_EQ(info.fields()[3].kind(), FieldKind::List);
  EXPECT_EQ(info.fields()[3].value().element()->kind, FieldKind::Int32);
  // Compares addresses, so Reflect must return the same TypeInfo object on every call for a type.
  EXPECT_EQ(info.base(), &Reflect<Unit>());

  const ostrel::TypeInfo& holder = Reflect<Holder>();
  EXPECT_EQ(holder.FindField("Share")->kind(), FieldKind::Custom);
  EXPECT_EQ(holder.FindField("Leader")->kind(), FieldKind::Record);
  EXPECT_EQ(holder.FindField("Leader")->record(), &Reflect<Unit>());
  EXPECT_EQ(holder.FindField("Missing"), nullptr);

  EXPECT_TRUE(ostrel::Reflected<Empty>);
  EXPECT_FALSE(ostrel::Reflected<NotListed>);
  EXPECT_TRUE(Reflect<NotListed>().fields().empty());
}

TEST(Reflection, DerivedRecordsWriteAndReadBaseFieldsThroughEveryLevel) {
  Champion champion;
  champion.Health = 9;
  champion.Banners = {2};
  champion.Crowned = true;
  EXPECT_EQ(JsonUtility::ToJson(champion),
            R"({"Health":9,"Name":"unit","Bonus":1,"Banners":[2],"Crowned":true})");
  // The keys are out of declaration order and some are absent, so matching has to go by name.
  const Champion back = JsonUtility::FromJson<Champion>(R"({"Name": "Ygg", "Crowned": true, "Health": 1})");
  EXPECT_EQ(back.Name, "Ygg");
  EXPECT_EQ(back.Health, 1);
  EXPECT_TRUE(back.Crowned);
}

TEST(Reflection, TypedAccessAndSettingByName) {
  Elite elite;
  const ostrel::TypeInfo& info = Reflect<Elite>();
  const ostrel::FieldInfo* bonus = info.FindField("Bonus");
  ASSERT_NE(bonus, nullptr);
  ASSERT_NE(bonus->Get<int>(&elite), nullptr);
  *bonus->Get<int>(&elite) = 4;
  EXPECT_EQ(elite.Bonus, 4);
  EXPECT_EQ(bonus->Get<float>(&elite), nullptr);  // wrong type: no access
  // The object pointer is to the derived Elite, yet the inherited field must resolve to the exact
  // member inside it.
  EXPECT_EQ(info.FindField("Health")->Get<int>(&elite), &elite.Health);

  info.SetField(&elite, "Banners", Json::parse("[5, 6]"));
  EXPECT_EQ(elite.Banners, (std::vector<int>{5, 6}));
  EXPECT_EQ(info.FindField("Name")->ToJson(&elite), "unit");

  try {
    // The third argument is a path prefix. The field name is joined to it with a dot, giving
    // "states[0].actions[1].fields.Bonus" in the error.
    info.SetField(&elite, "Bonus", Json("x"), "states[0].actions[1].fields");
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_STREQ(e.what(), "states[0].actions[1].fields.Bonus: expected integer, got string");
    EXPECT_EQ(e.path(), "states[0].actions[1].fields.Bonus");
  }
  try {
    // Without a prefix the reported path is the bare field name.
    info.SetField(&elite, "Bonsu", Json(1));
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_STREQ(e.what(), "Bonsu: unknown field of outer.inner.Elite");
  }
}

TEST(Reflection, MemberFormReachesPrivateFields) {
  Counter counter = JsonUtility::FromJson<Counter>(R"({"value_": 12})");
  EXPECT_EQ(counter.value(), 12);
  EXPECT_EQ(JsonUtility::ToJson(counter), R"({"value_":12,"rate_":0.5})");
  EXPECT_EQ(JsonUtility::ToJson(Empty{}), "{}");
}

TEST(Reflection, NestedGlobalAndPrivateDerivedRecords) {
  // A partial view of a larger record: only its keys are read, absent texts stay null.
  const auto info = JsonUtility::FromJson<SaveSlots::Info>(
      R"({"SlotGUID": "0a1b", "CampaignId": 3, "Timestamp": 638412345678901234, "HeroInfo": []})");
  EXPECT_EQ(info.SlotGUID, "0a1b");
  EXPECT_FALSE(info.PartyName.has_value());
  // The value is above 2^53, so a detour through double would lose its low digits and fail here.
  EXPECT_EQ(info.Timestamp, 638412345678901234);
  EXPECT_EQ(Reflect<SaveSlots::Info>().name(), "outer.inner.SaveSlots.Info");

  EXPECT_EQ(JsonUtility::ToJson(GlobalRecord{}), R"({"Level":2})");
  EXPECT_EQ(JsonUtility::ToJson(SecretCounter{}), R"({"value_":0,"rate_":0.5,"label_":"c"})");
}

TEST(Reflection, CustomCodecsApplyInsideContainers) {
  Holder holder;
  holder.Share.amount = 50;
  holder.History = {{10}, {20}};
  const std::string text = JsonUtility::ToJson(holder);
  EXPECT_EQ(text, R"({"Share":"50%","History":["10%","20%"],"Leader":{"Health":3,"Name":"unit"}})");
  const Holder back = JsonUtility::FromJson<Holder>(text);
  EXPECT_EQ(back.History[1].amount, 20);
  std::string error;
  Holder target;
  // "1%" is accepted and "2" is not, so the error must name index 1 rather than the list as a
  // whole.
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"History": ["1%", "2"]})", target, &error));
  EXPECT_EQ(error, "History[1]: expected a percentage, got \"2\"");
}

// References resolve later through the context that is current while reading.
struct Target : ostrel::Object {
  using Object::Object;
};
// Derives from Object but not from Target, so a reference to Target has to refuse it.
struct Other : ostrel::Object {};

struct Linked {
  ostrel::Ref<Target> Link;
};
OSTREL_FIELDS(Linked, Link)

class RecordingContext : public ostrel::ReferenceContext {
 public:
  void ReadReference(Request request) override {
    // Throws before the request is stored, so a rejected reference leaves no entry in requests.
    if (!request.json.contains("object")) throw JsonError(request.path, "missing \"object\"");
    requests.push_back(std::move(request));
  }
  std::vector<Request> requests;
};

TEST(Reflection, ReferencesNeedAContextAndResolveThroughIt) {
  std::string error;
  Linked linked;
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"Link": {"object": "a"}})", linked, &error));
  EXPECT_EQ(error, "Link: object reference outside an object template");
  // There is still no context here, yet the message is about the type: a wrong JSON shape is
  // reported ahead of the absent context.
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"Link": 3})", linked, &error));
  EXPECT_EQ(error, "Link: expected object reference, got integer");

  RecordingContext context;
  {
    // Makes the context current until the closing brace. The check after the block confirms that
    // it is gone again.
    ostrel::ReferenceContext::Scope scope(&context);
    JsonUtility::FromJsonOverwrite(R"({"Link": {"object": "a"}})", linked);
    EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"Link": {}})", linked, &error));
    EXPECT_EQ(error, "Link: missing \"object\"");
  }
  EXPECT_EQ(ostrel::ReferenceContext::Current(), nullptr);
  // One entry, because the second read in the scope threw before storing its request.
  ASSERT_EQ(context.requests.size(), 1u);
  EXPECT_EQ(context.requests[0].path, "Link");
  EXPECT_EQ(context.requests[0].wanted_name, ostrel::TypeName<Target>());
  Other other;
  // A mismatched object makes assign return false, and the link stays empty.
  EXPECT_FALSE(context.requests[0].assign(&other));
  EXPECT_FALSE(linked.Link);
  Target target("t");
  // assign writes into linked through the stored request, so linked must still be alive and in
  // place when it is called.
  EXPECT_TRUE(context.requests[0].assign(&target));
  EXPECT_EQ(linked.Link.get(), &target);

  // A null reference clears the link and needs no context.
  JsonUtility::FromJsonOverwrite(R"({"Link": null})", linked);
  EXPECT_FALSE(linked.Link);
  EXPECT_EQ(JsonUtility::ToJson(linked), R"({"Link":null})");
}

}  // namespace
