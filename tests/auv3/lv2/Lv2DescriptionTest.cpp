// The bundle's description as lilv reads it says what the parameter table says: an instrument
// with two audio outputs and a MIDI input, then one control port per parameter in parameter
// order with its name, default, range and unit; enumerations with their texts, switches toggled,
// exponential parameters logarithmic, each in its parameter's group; then a MIDI output.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Lv2TestHost.h"

namespace lv2_test
{
namespace
{
const char* ExpectedUnit(const char* unit)
{
  const struct
  {
    const char* unit;
    const char* uri;
  } kUnits[] = {{"%", LV2_UNITS__pc}, {"Hz", LV2_UNITS__hz}, {"ms", LV2_UNITS__ms}, {"°", LV2_UNITS__degree}};
  for (const auto& entry : kUnits)
    if (std::strcmp(unit, entry.unit) == 0)
      return entry.uri;
  EXPECT_STREQ(unit, "") << "a unit the test does not know";
  return nullptr;
}

TEST(Lv2Description, IsAnInstrumentWithOutputsAndMidiInAndOut)
{
  const LilvPlugin* plugin = World::Get().plugin;
  EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), LV2_CORE__InstrumentPlugin);
  const lv2::PortLayout layout(2, kNumParams);
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), static_cast<uint32_t>(layout.nPorts));
  Uri audio(LV2_CORE__AudioPort), output(LV2_CORE__OutputPort), input(LV2_CORE__InputPort);
  Uri atomPort(LV2_ATOM__AtomPort), midiEvent(LV2_MIDI__MidiEvent), control(LV2_CORE__ControlPort);
  for (int ch = 0; ch < layout.nOutputs; ++ch)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(ch));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, audio.node) && lilv_port_is_a(plugin, port, output.node));
  }
  const LilvPort* midi = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(layout.midiIn));
  EXPECT_TRUE(lilv_port_is_a(plugin, midi, atomPort.node) && lilv_port_is_a(plugin, midi, input.node));
  EXPECT_TRUE(lilv_port_supports_event(plugin, midi, midiEvent.node));
  const LilvPort* midiOut = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(layout.midiOut));
  EXPECT_TRUE(lilv_port_is_a(plugin, midiOut, atomPort.node) && lilv_port_is_a(plugin, midiOut, output.node));
  EXPECT_TRUE(lilv_port_supports_event(plugin, midiOut, midiEvent.node));
  std::set<std::string> symbols;
  for (int i = 0; i < kNumParams; ++i)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(layout.firstParam + i));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, control.node) && lilv_port_is_a(plugin, port, input.node));
    symbols.insert(lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
  }
  EXPECT_EQ(symbols.size(), static_cast<size_t>(kNumParams)) << "every control port has a symbol of its own";
}

TEST(Lv2Description, EachControlPortIsItsParameter)
{
  const LilvPlugin* plugin = World::Get().plugin;
  const lv2::PortLayout layout(2, kNumParams);
  Uri unitPredicate(LV2_UNITS__unit), toggled(LV2_CORE__toggled), integer(LV2_CORE__integer);
  Uri enumeration(LV2_CORE__enumeration), logarithmic(LV2_PORT_PROPS__logarithmic);
  for (int i = 0; i < kNumParams; ++i)
  {
    const OndavelParamSpec& row = kParamSpecs[static_cast<size_t>(i)];
    SCOPED_TRACE(row.name);
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(layout.firstParam + i));
    LilvNode* name = lilv_port_get_name(plugin, port);
    EXPECT_STREQ(lilv_node_as_string(name), row.name);
    lilv_node_free(name);

    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(row.defaultValue));
    EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(row.minValue));
    EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(row.maxValue));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);

    LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate.node);
    const char* unit = ExpectedUnit(row.unit);
    if (unit)
      EXPECT_TRUE(units && lilv_nodes_size(units) == 1 &&
                  std::strcmp(lilv_node_as_uri(lilv_nodes_get_first(units)), unit) == 0);
    else
      EXPECT_EQ(lilv_nodes_size(units), 0u);
    lilv_nodes_free(units);

    EXPECT_EQ(lilv_port_has_property(plugin, port, toggled.node), row.init == EParamInit::kBool);
    const bool isEnum = row.init == EParamInit::kEnum;
    EXPECT_EQ(lilv_port_has_property(plugin, port, integer.node), isEnum);
    EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration.node), isEnum);
    EXPECT_EQ(lilv_port_has_property(plugin, port, logarithmic.node), row.shape == EParamShape::kExp);
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    if (isEnum)
    {
      ASSERT_EQ(lilv_scale_points_size(points), static_cast<unsigned>(row.nTexts));
      LILV_FOREACH(scale_points, it, points)
      {
        const LilvScalePoint* point = lilv_scale_points_get(points, it);
        const int index = static_cast<int>(lilv_node_as_float(lilv_scale_point_get_value(point)));
        ASSERT_TRUE(index >= 0 && index < row.nTexts);
        EXPECT_STREQ(lilv_node_as_string(lilv_scale_point_get_label(point)), row.texts[static_cast<size_t>(index)]);
      }
    }
    lilv_scale_points_free(points);
  }
}

// Each control port is in its parameter's group, whose name hosts show above it: the sound
// controls apart from the visual settings.
TEST(Lv2Description, ControlPortsAreInTheirParametersGroups)
{
  World& world = World::Get();
  const lv2::PortLayout layout(2, kNumParams);
  Uri groupPredicate(LV2_PORT_GROUPS__group), groupClass(LV2_PORT_GROUPS__Group), name(LV2_CORE__name);
  Uri rdfType(LILV_NS_RDF "type"), symbol(LV2_CORE__symbol);
  std::map<std::string, int> portsByGroup;
  for (int i = 0; i < kNumParams; ++i)
  {
    const OndavelParamSpec& row = kParamSpecs[static_cast<size_t>(i)];
    SCOPED_TRACE(row.name);
    const LilvPort* port = lilv_plugin_get_port_by_index(world.plugin, static_cast<uint32_t>(layout.firstParam + i));
    LilvNodes* groups = lilv_port_get_value(world.plugin, port, groupPredicate.node);
    ASSERT_EQ(lilv_nodes_size(groups), 1u);
    const LilvNode* group = lilv_nodes_get_first(groups);
    EXPECT_TRUE(lilv_world_ask(world.world, group, rdfType.node, groupClass.node));
    LilvNode* groupName = lilv_world_get(world.world, group, name.node, nullptr);
    LilvNode* groupSymbol = lilv_world_get(world.world, group, symbol.node, nullptr);
    const OndavelParamGroupName& expected = kParamGroupNames[static_cast<size_t>(row.group)];
    EXPECT_STREQ(lilv_node_as_string(groupName), expected.name);
    EXPECT_STREQ(lilv_node_as_string(groupSymbol), expected.symbol);
    ++portsByGroup[lilv_node_as_string(groupName)];
    lilv_node_free(groupName);
    lilv_node_free(groupSymbol);
    lilv_nodes_free(groups);
  }
  EXPECT_EQ(portsByGroup,
            (std::map<std::string, int>{{"Chord voice", 8}, {"Grain voice", 12}, {"Output", 1}, {"Visuals", 34}}));
}
} // namespace
} // namespace lv2_test
