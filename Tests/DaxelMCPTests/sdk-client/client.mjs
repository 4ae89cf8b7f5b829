// Drives daxel-mcp with the official MCP TypeScript SDK over stdio:
//   node client.mjs <daxel-mcp> <fixture-builder> <work-folder>
// The database starts out missing; the fixture builder then writes it with the store's own code.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import assert from "node:assert/strict";

const [server, builder] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), "daxel-mcp-sdk-"));
const db = join(folder, "daxel.sqlite");

const transport = new StdioClientTransport({
  command: server,
  args: ["--db", db],
  env: { PATH: process.env.PATH ?? "/usr/bin:/bin", HOME: folder, ASAN_OPTIONS: "detect_leaks=1" },
  stderr: "pipe",
});
let serverLog = "";
transport.stderr?.on("data", (chunk) => (serverLog += chunk));
const client = new Client({ name: "daxel-sdk-check", version: "1.0.0" });

const textOf = (result) => result.content[0].text;

try {
  await client.connect(transport);
  const info = client.getServerVersion();
  assert.equal(info.name, "corvanelle-daxel");
  assert.equal(info.title, "corvan-daxel Memory");
  assert.equal(info.version, "0.1.0");
  assert.equal(client.getServerCapabilities()?.tools?.listChanged, false);
  const instructions = client.getInstructions();
  // The instructions as the client's user reads them, on this computer rather than a Mac.
  assert.equal(instructions.length, 530);
  assert.ok(instructions.includes("captured on screen on this computer"));
  assert.ok(instructions.startsWith("Read-only access to the user's corvan-daxel memory"));

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), ["search_memory", "get_recent_activity", "get_entity"]);
  for (const tool of tools) assert.equal(tool.annotations.readOnlyHint, true);
  assert.deepEqual(tools[0].inputSchema.required, ["query"]);

  assert.deepEqual(await client.ping(), {});

  const missing = await client.callTool({ name: "get_recent_activity", arguments: {} });
  assert.equal(missing.isError, true);
  assert.equal(textOf(missing), `Local database error: No corvan-daxel database at ${db}. Open corvan-daxel once so it can create it, or pass --db.`);

  execFileSync(builder, [db]);

  const recent = await client.callTool({ name: "get_recent_activity", arguments: { limit: 2 } });
  assert.equal(recent.isError, false);
  assert.equal(recent.structuredContent.count, 1);
  assert.equal(recent.structuredContent.next_before, "2026-10-12T10:00:00Z");
  assert.deepEqual(JSON.parse(textOf(recent)), recent.structuredContent);

  const search = await client.callTool({ name: "search_memory", arguments: { query: "atlas pricing" } });
  assert.equal(search.isError, false);
  assert.deepEqual(search.structuredContent.degraded_signals, ["vector"]);
  assert.ok(search.structuredContent.result_count >= 1);

  const refused = await client.callTool({ name: "search_memory", arguments: { query: "x", limit: 0 } });
  assert.equal(refused.isError, true);
  assert.equal(textOf(refused), "'limit' must be an integer between 1 and 50.");
  assert.equal(refused.structuredContent, undefined);

  const entity = await client.callTool({ name: "get_entity", arguments: { name: "Ada" } });
  assert.equal(entity.isError, false);
  assert.deepEqual(JSON.parse(textOf(entity)), entity.structuredContent);

  const nobody = await client.callTool({ name: "get_entity", arguments: { name: "Nobody" } });
  assert.equal(nobody.isError, true);
  assert.equal(textOf(nobody), "No entity named 'Nobody' in local memory.");

  await assert.rejects(client.callTool({ name: "no_such_tool", arguments: {} }), (error) => {
    assert.equal(error.code, -32602);
    assert.match(error.message, /Unknown tool: no_such_tool/);
    return true;
  });
  console.log("daxel-mcp passed the SDK client checks");
} catch (error) {
  console.error(error);
  console.error("server log:\n" + serverLog);
  process.exitCode = 1;
} finally {
  await client.close();
  rmSync(folder, { recursive: true, force: true });
}
