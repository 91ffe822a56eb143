-- The remote exam as administrators run it: building question sets, passwords, scoring and
-- ranking, and the grids of exam categories (考类表) and examinees (考生表). Loaded after
-- remote_exam_examinee.sql, whose helpers it uses. pvn only executes these functions; each is
-- SECURITY DEFINER with the pinned search path, runs as one transaction and checks from the
-- token (a user token of zv_login_result) that its caller is an administrator the server holds
-- (categories: the top one). Every text argument is bounded before any other work (22001): a
-- category or an examinee id to the width the tables hold, a filter or a cell's value to
-- 'text_max_chars', a column name to 400 bytes.

-- ---------------------------------------------------------------------------------------------
-- Helpers. Not callable by pvn.

-- Refuses a caller that is not an administrator the server holds; answers the caller.
CREATE FUNCTION public.zv_exam_admin(p_token text) RETURNS public.用户表
LANGUAGE plpgsql STABLE AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
BEGIN
  IF NOT public.zv_is_admin(u) THEN
    RAISE EXCEPTION '用户身份不允许执行此远程操作。' USING ERRCODE = '42501';
  END IF;
  RETURN u;
END
$$;

-- A question's points as a set row keeps them: a finite number within ±'exam_points_max' (default
-- 1000), so that no sum or draw over them can overflow; Null stays Null, NaN counts as 0.
CREATE FUNCTION public.zv_exam_points_bound(p double precision) RETURNS real
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN p IS NULL THEN NULL WHEN p = 'NaN'::double precision THEN 0::real
              ELSE least(greatest(p, -public.zv_setting_value('exam_points_max', 1000)),
                         public.zv_setting_value('exam_points_max', 1000))::real END
$$;

-- Gives the set rows of the examinees that have no copy yet copies of their questions as 总题库
-- holds them now, one copy for each question (rows drawn outside a build: the single draws and
-- a build's top-up).
CREATE FUNCTION public.zv_exam_copy_questions(p_category citext, p_examinees citext[]) RETURNS void
LANGUAGE sql VOLATILE AS $$
  WITH src AS (
    SELECT DISTINCT t.发表号 FROM public.考题库 t
    WHERE t.考类 = p_category AND t.考试人 = ANY (p_examinees) AND t.副本号 IS NULL),
  cp AS (
    INSERT INTO public.zv_exam_question (发表号, 用户号, 表情号, 信誉度, 位置, 阶段, 类别, 性质, 难度, 试卷号, 问题, 选A, 选B,
                                         选C, 选D, 选E, 图片, 位图, 答案, 图片2, 位图2, 解答, 答题秒数, 虚拟金)
    SELECT q.发表号, q.用户号, q.表情号, q.信誉度, q.位置, q.阶段, q.类别, q.性质, q.难度, q.试卷号, q.问题, q.选A, q.选B,
           q.选C, q.选D, q.选E, q.图片, q.位图, q.答案, q.图片2, q.位图2, q.解答, q.答题秒数, q.虚拟金
    FROM public.总题库 q JOIN src ON src.发表号 = q.发表号
    RETURNING 副本号, 发表号)
  UPDATE public.考题库 t SET 副本号 = cp.副本号 FROM cp
  WHERE t.考类 = p_category AND t.考试人 = ANY (p_examinees) AND t.副本号 IS NULL AND t.发表号 = cp.发表号
$$;

-- Deletes the copies among p_copies that no set row names any more (after set rows were deleted).
CREATE FUNCTION public.zv_exam_drop_copies(p_copies integer[]) RETURNS void
LANGUAGE sql VOLATILE AS $$
  DELETE FROM public.zv_exam_question c
  WHERE c.副本号 = ANY (p_copies) AND NOT EXISTS (SELECT 1 FROM public.考题库 t WHERE t.副本号 = c.副本号)
$$;

-- Deletes the set rows of the examinees of a category (all of them when p_examinees is Null)
-- with the copies only they named; answers the rows deleted.
CREATE FUNCTION public.zv_exam_delete_rows(p_category citext, p_examinees citext[]) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  copies integer[];
  n integer;
BEGIN
  WITH d AS (
    DELETE FROM public.考题库 t
    WHERE t.考类 = p_category AND (p_examinees IS NULL OR t.考试人 = ANY (p_examinees))
    RETURNING t.副本号)
  SELECT count(*)::integer, array_agg(DISTINCT d.副本号) FILTER (WHERE d.副本号 IS NOT NULL) INTO n, copies FROM d;
  IF copies IS NOT NULL THEN
    PERFORM public.zv_exam_drop_copies(copies);
  END IF;
  RETURN n;
END
$$;

-- Whether a question of the paper (or, with p_number, that question) is in the set of an open
-- exam: an examinee with a built set, not handed in, the examinee and the category valid after
-- the server's date. The copies keep the paper and number a question was drawn from
-- (zv_exam_question), whatever 总题库 holds now.
CREATE FUNCTION public.zv_exam_paper_in_use(p_paper text, p_number text DEFAULT NULL) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (
    SELECT 1 FROM public.zv_exam_question x
    JOIN public.考题库 t ON t.副本号 = x.副本号
    JOIN public.考生表 k ON k.考类 = t.考类 AND k.考试人 = t.考试人
    JOIN public.考类表 c ON c.考类 = k.考类
    WHERE x.试卷号 = p_paper AND (p_number IS NULL OR x.发表号 = p_number) AND NOT coalesce(k.考毕否, false)
      AND k.有效日::date > clock_timestamp()::date AND c.有效日::date > clock_timestamp()::date)
$$;

-- Raises the busy answer (55P03) of an administrator's call that met an examinee's call in progress.
CREATE FUNCTION public.zv_exam_busy() RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  RAISE EXCEPTION '有考生的操作正在进行，服务器忙，请稍后再试。' USING ERRCODE = '55P03';
END
$$;

-- Locks the examinees' 考生表 rows without waiting: when an examinee's own call in progress (or
-- held open) has one, the caller answers busy and, its transaction failing, changes nothing.
CREATE FUNCTION public.zv_exam_lock_examinees(p_keys integer[]) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF (SELECT count(*) FROM (SELECT 1 FROM public.考生表 k WHERE k.主键 = ANY (p_keys) FOR UPDATE SKIP LOCKED) l)
     < coalesce(cardinality(p_keys), 0) THEN
    PERFORM public.zv_exam_busy();
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Administration: a user token of an administrator the server holds.

-- A category row, its filter included; null when there is none.
CREATE FUNCTION public.zv_exam_category_read(p_token text, p_category text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  PERFORM public.zv_exam_admin(p_token);
  RETURN (SELECT to_jsonb(c) FROM public.考类表 c WHERE c.考类 = p_category::citext);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_read(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_read(text, text) TO pvn;

-- An examinee row without its password; null when there is none.
CREATE FUNCTION public.zv_exam_examinee_read(p_token text, p_examinee text, p_category text) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
BEGIN
  PERFORM public.zv_exam_check_ids(p_examinee, p_category);
  PERFORM public.zv_exam_admin(p_token);
  RETURN (SELECT to_jsonb(k) - '密码' - '计时起点' - '交卷事务' || jsonb_build_object('考类排名', public.zv_exam_rank_of(k))
          FROM public.考生表 k WHERE k.考类 = p_category::citext AND k.考试人 = p_examinee::citext);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_read(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_read(text, text, text) TO pvn;

-- The questions of 总题库 a filter selects.
CREATE FUNCTION public.zv_exam_count_questions(p_token text, p_filter text) RETURNS integer
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_check_texts('条件串', p_filter);
  PERFORM public.zv_exam_admin(p_token);
  EXECUTE 'SELECT count(*) FROM public.总题库 q WHERE ' || public.zv_exam_filter_sql(p_filter) INTO n;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_count_questions(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_count_questions(text, text) TO pvn;

-- Adds up to p_count random questions of the filter to an examinee's set; answers the rows added.
CREATE FUNCTION public.zv_exam_draw(p_token text, p_examinee text, p_category text, p_filter text, p_count integer)
RETURNS integer LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  w text;
  drawn integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_examinee, p_category);
  PERFORM public.zv_check_texts('条件串', p_filter);
  PERFORM public.zv_exam_admin(p_token);
  w := public.zv_exam_filter_sql(p_filter);
  IF coalesce(p_count, 0) <= 0 THEN
    RETURN 0;
  END IF;
  -- w comes from zv_exam_filter_sql only; the values travel as parameters. A question's points
  -- are bounded as the set keeps them, whatever was uploaded.
  EXECUTE format(
    'INSERT INTO public.考题库 (考类, 考试人, 发表号, 性质, 正确答案, 答题秒数, 得分数) '
    'SELECT $1, $2, q.发表号, q.性质, q.答案, q.答题秒数, public.zv_exam_points_bound(q.得分数) FROM public.总题库 q '
    'WHERE %s ORDER BY random() LIMIT $3', w)
  USING p_category::citext, p_examinee::citext, p_count;
  GET DIAGNOSTICS drawn = ROW_COUNT;
  PERFORM public.zv_exam_copy_questions(p_category::citext, ARRAY[p_examinee::citext]);
  RETURN drawn;
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_draw(text, text, text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_draw(text, text, text, text, integer) TO pvn;

-- The 性质 codes a type group draws: single and multiple choice only their first four types.
CREATE FUNCTION public.zv_exam_group_types(p_group integer) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_group WHEN 0 THEN ARRAY['0'] WHEN 1 THEN ARRAY['1'] WHEN 2 THEN ARRAY['2', '3', '4', '5']
                      WHEN 3 THEN ARRAY['8', '9', '10', '11'] WHEN 4 THEN ARRAY['14'] WHEN 5 THEN ARRAY['15'] END
$$;

-- Builds the question sets of the given examinees of a category from its filter, counts and
-- points, in the caller's transaction: their old sets go; the bank is read once for the keys
-- of each type the filter selects; every examinee draws each type group's count from them at
-- random without repeats (fewer when the group has fewer); the rows are numbered by type and
-- question number and get the category's points; the examinees' rows start afresh and their
-- exam tokens end. Refused (22023) for an empty or unreadable filter, with nothing changed.
CREATE FUNCTION public.zv_exam_build_sets(c public.考类表, p_examinees citext[]) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  w text;
  counts integer[] := ARRAY[coalesce(c.知识题数, 0), coalesce(c.判断题数, 0), coalesce(c.单选题数, 0),
                            coalesce(c.多选题数, 0), coalesce(c.填空题数, 0), coalesce(c.解答题数, 0)];
  points real[] := ARRAY[public.zv_exam_points_bound(c.知识题分), public.zv_exam_points_bound(c.判断题分),
                         public.zv_exam_points_bound(c.单选题分), public.zv_exam_points_bound(c.多选题分),
                         public.zv_exam_points_bound(c.填空题分), public.zv_exam_points_bound(c.解答题分)];
  taken integer[];
  drawn text[] := ARRAY[]::text[];
  g integer;
  placed integer;
  inserted integer;
  examinees integer;
BEGIN
  IF coalesce(btrim(c.条件串), '') = '' THEN
    RAISE EXCEPTION '条件串不能为空。' USING ERRCODE = '22023';
  END IF;
  w := public.zv_exam_filter_sql(c.条件串);
  -- The examinees' rows are found through the (考类, 考试人) indexes, never by reading the table.
  PERFORM public.zv_exam_delete_rows(c.考类, p_examinees);
  FOR g IN 1 .. 6 LOOP
    IF counts[g] > 0 THEN
      drawn := drawn || public.zv_exam_group_types(g - 1);
    END IF;
  END LOOP;
  -- One statement, one read of the bank. typ: the row addresses of each type drawn, grouped by
  -- the plain 性质 column (no expression for each row of the bank); part: each type's places
  -- start + 1 .. start + n in its group, the types in order; grp: each group's size. pos: every
  -- examinee's places in each group: a small group (at most 4 times its count) in a random
  -- order of all of it, a large one at random places, the repeats dropped, cnt of the rest at
  -- random. A place is found at once in its type's fixed-width addresses and read by address
  -- (LIMIT 1 keeps that lookup a lookup for each place, never a join over the bank). Numbered
  -- by type and question number, which puts the groups in order; each row gets its group's
  -- points. Answers the questions each examinee gets of each group and the rows added.
  EXECUTE format(
    'WITH typ AS MATERIALIZED ('
    '  SELECT q.性质 AS t, array_agg(q.ctid) AS pool FROM public.总题库 q WHERE %s AND q.性质 = ANY ($1) GROUP BY 1), '
    'part AS MATERIALIZED ('
    '  SELECT y.t, y.g, y.n, (sum(y.n) OVER (PARTITION BY y.g ORDER BY y.k) - y.n)::integer AS start, '
    '         (sum(y.n) OVER (PARTITION BY y.g))::integer AS size '
    '  FROM (SELECT typ.t, typ.t::integer AS k, public.zv_exam_group(typ.t::integer) AS g, cardinality(typ.pool) AS n FROM typ) y), '
    'grp AS MATERIALIZED ('
    '  SELECT part.g, part.size, ($2)[part.g + 1] AS cnt FROM part WHERE part.start = 0), '
    'pos AS MATERIALIZED ('
    '  SELECT e.who, grp.g, d.i FROM unnest($5) e(who) CROSS JOIN grp '
    '  CROSS JOIN LATERAL ('
    '    SELECT y.i FROM ('
    '      SELECT DISTINCT 1 + floor(random() * grp.size)::integer AS i FROM generate_series(1, 2 * grp.cnt + 16) '
    '      WHERE grp.size > 4 * grp.cnt AND e.who IS NOT NULL '
    '      UNION ALL '
    '      SELECT i FROM generate_series(1, grp.size) i WHERE grp.size <= 4 * grp.cnt AND e.who IS NOT NULL) y '
    '    ORDER BY random() LIMIT grp.cnt) d), '
    'drw AS MATERIALIZED ('
    '  SELECT pl.who, pl.g, q.发表号, q.性质, q.答案, q.答题秒数 '
    '  FROM (SELECT pos.who, pos.g, part.t, pos.i - part.start AS k FROM pos '
    '        JOIN part ON part.g = pos.g AND pos.i > part.start AND pos.i <= part.start + part.n) pl '
    '  JOIN typ ON typ.t = pl.t '
    '  CROSS JOIN LATERAL (SELECT * FROM public.总题库 x WHERE x.ctid = typ.pool[pl.k] LIMIT 1) q), '
    'cp AS ('
    '  INSERT INTO public.zv_exam_question (发表号, 用户号, 表情号, 信誉度, 位置, 阶段, 类别, 性质, 难度, 试卷号, 问题, '
    '         选A, 选B, 选C, 选D, 选E, 图片, 位图, 答案, 图片2, 位图2, 解答, 答题秒数, 虚拟金) '
    '  SELECT q.发表号, q.用户号, q.表情号, q.信誉度, q.位置, q.阶段, q.类别, q.性质, q.难度, q.试卷号, q.问题, '
    '         q.选A, q.选B, q.选C, q.选D, q.选E, q.图片, q.位图, q.答案, q.图片2, q.位图2, q.解答, q.答题秒数, q.虚拟金 '
    '  FROM (SELECT DISTINCT drw.发表号 FROM drw) d '
    '  CROSS JOIN LATERAL (SELECT * FROM public.总题库 x WHERE x.发表号 = d.发表号 LIMIT 1) q '
    '  RETURNING 副本号, 发表号), '
    'ins AS ('
    '  INSERT INTO public.考题库 (考类, 考试人, 顺序号, 发表号, 性质, 正确答案, 考试回答, 考试得分, 考试时间, 标记人, 附加, 答题秒数, 得分数, 副本号) '
    '  SELECT $3, s.who, row_number() OVER (PARTITION BY s.who ORDER BY abs(public.zv_exam_type(s.性质)), s.发表号), '
    '         s.发表号, s.性质, s.答案, '''', 0, ''2010-01-01'', '''', '''', s.答题秒数, ($4)[s.g + 1], cp.副本号 '
    '  FROM drw s JOIN cp ON cp.发表号 = s.发表号 '
    '  RETURNING 1) '
    'SELECT ARRAY(SELECT coalesce((SELECT least(grp.cnt, grp.size) FROM grp WHERE grp.g = k), 0) FROM generate_series(0, 5) k), '
    '       (SELECT count(*)::integer FROM ins)', w)
  USING drawn, counts, c.考类, points, p_examinees INTO taken, inserted;
  placed := (SELECT sum(n)::integer FROM unnest(taken) n);
  examinees := (SELECT count(*)::integer FROM unnest(p_examinees) e(who) WHERE e.who IS NOT NULL);
  IF inserted < examinees * placed THEN
    -- So many repeats in a large group that fewer than its count of places were left:
    -- practically never. Topped up from the rest of the group, then numbered anew.
    FOR g IN 0 .. 5 LOOP
      CONTINUE WHEN taken[g + 1] = 0;
      EXECUTE format(
        'INSERT INTO public.考题库 (考类, 考试人, 发表号, 性质, 正确答案, 考试回答, 考试得分, 考试时间, 标记人, 附加, 答题秒数, 得分数) '
        'SELECT $1, m.who, q.发表号, q.性质, q.答案, '''', 0, ''2010-01-01'', '''', '''', q.答题秒数, $2 '
        'FROM (SELECT e.who, $3 - count(t.主键)::integer AS missing '
        '      FROM unnest($4) e(who) '
        '      LEFT JOIN public.考题库 t ON t.考类 = $1 AND t.考试人 = e.who AND t.性质 = ANY ($5) '
        '      WHERE e.who IS NOT NULL GROUP BY e.who HAVING count(t.主键) < $3) m '
        'CROSS JOIN LATERAL ('
        '  SELECT q.* FROM public.总题库 q WHERE %s AND q.性质 = ANY ($5) '
        '  AND NOT EXISTS (SELECT 1 FROM public.考题库 t WHERE t.考类 = $1 AND t.考试人 = m.who AND t.发表号 = q.发表号) '
        '  ORDER BY random() LIMIT m.missing) q', w)
      USING c.考类, points[g + 1], taken[g + 1], p_examinees, public.zv_exam_group_types(g);
    END LOOP;
    PERFORM public.zv_exam_copy_questions(c.考类, p_examinees);
    UPDATE public.考题库 t SET 顺序号 = o.rn
    FROM (SELECT x.主键, row_number() OVER (PARTITION BY x.考试人 ORDER BY abs(public.zv_exam_type(x.性质)), x.发表号) AS rn
          FROM public.考题库 x JOIN unnest(p_examinees) e(who) ON x.考类 = c.考类 AND x.考试人 = e.who) o
    WHERE t.主键 = o.主键;
  END IF;
  -- Every examinee drew the same counts: the statistics start afresh from them.
  UPDATE public.考生表 k SET 总题数 = placed, 总对数 = 0,
    知识题数 = taken[1], 知识对数 = 0, 判断题数 = taken[2], 判断对数 = 0, 单选题数 = taken[3], 单选对数 = 0,
    多选题数 = taken[4], 多选对数 = 0, 填空题数 = taken[5], 填空对数 = 0, 解答题数 = taken[6], 解答对数 = 0,
    设置日 = clock_timestamp()::timestamp(0), 考试日 = '2010-01-01', 有效日 = (clock_timestamp() + interval '20 days')::timestamp(0),
    考毕否 = false, 百分分 = 0, 登录次数 = 0, 考试分钟 = c.总分钟数, 已用分钟 = 0, 考类排名 = 990000, 计时起点 = NULL,
    交卷事务 = NULL, 总题分 = (SELECT coalesce(sum(n * coalesce(p, 0)), 0) FROM unnest(taken, points) AS x(n, p))
  WHERE k.考类 = c.考类 AND k.考试人 = ANY (p_examinees);
  DELETE FROM public.zv_exam_rank r USING public.考生表 k
  WHERE r.考生主键 = k.主键 AND k.考类 = c.考类 AND k.考试人 = ANY (p_examinees);
  DELETE FROM public.zv_exam_session s USING public.考生表 k
  WHERE s.考生主键 = k.主键 AND k.考类 = c.考类 AND k.考试人 = ANY (p_examinees);
END
$$;

-- Builds an examinee's question set (zv_exam_build_sets); answers the questions drawn.
CREATE FUNCTION public.zv_exam_build_set(p_token text, p_examinee text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET jit = off
SET lock_timeout = '5s' AS $$
DECLARE
  c public.考类表;
BEGIN
  PERFORM public.zv_exam_check_ids(p_examinee, p_category);
  PERFORM public.zv_exam_admin(p_token);
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = p_category::citext;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.考生表 k WHERE k.考类 = c.考类 AND k.考试人 = p_examinee::citext) THEN
    RAISE EXCEPTION '无考生数据错误！' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_exam_lock_examinees(ARRAY(SELECT k.主键 FROM public.考生表 k
                                              WHERE k.考类 = c.考类 AND k.考试人 = p_examinee::citext));
  PERFORM public.zv_exam_build_sets(c, ARRAY[p_examinee::citext]);
  RETURN (SELECT count(*) FROM public.考题库 t WHERE t.考类 = c.考类 AND t.考试人 = p_examinee::citext);
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_build_set(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_build_set(text, text, text) TO pvn;

-- Builds the question set of every examinee of a category at once; answers the examinees. A
-- category of more than 'exam_build_category_max' (default 500) examinees is refused (22023):
-- its one transaction could outlast the bound on a transaction's age (3,000 examinees of 120
-- questions take some 15 s on a loaded server); the administrators' window builds one examinee
-- a call. (The builds run without JIT: their estimates pass its threshold, while the work is short.)
CREATE FUNCTION public.zv_exam_build_category(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET jit = off
SET lock_timeout = '5s' AS $$
DECLARE
  c public.考类表;
  who citext[];
  keys integer[];
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  PERFORM public.zv_exam_admin(p_token);
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = p_category::citext;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(array_agg(k.考试人), ARRAY[]::citext[]), array_agg(k.主键) INTO who, keys
  FROM public.考生表 k WHERE k.考类 = c.考类;
  IF cardinality(who) > public.zv_setting_value('exam_build_category_max', 500) THEN
    RAISE EXCEPTION '该考类的考生超过 % 个，请逐个生成考生的试题集。', public.zv_setting_value('exam_build_category_max', 500)
      USING ERRCODE = '22023';
  END IF;
  -- Every examinee's row at once, or busy (nothing changed) while an examinee's own call holds one.
  PERFORM public.zv_exam_lock_examinees(keys);
  PERFORM public.zv_exam_build_sets(c, who);
  RETURN cardinality(who);
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_build_category(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_build_category(text, text) TO pvn;

-- Deletes an examinee's question set.
CREATE FUNCTION public.zv_exam_delete_questions(p_token text, p_examinee text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_examinee, p_category);
  PERFORM public.zv_exam_admin(p_token);
  n := public.zv_exam_delete_rows(p_category::citext, ARRAY[p_examinee::citext]);
  RETURN n;
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_delete_questions(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_delete_questions(text, text, text) TO pvn;

-- Password runs. Every examinee of a category gets a new random password from 100000 to 999999
-- (a cryptographic generator, no two alike in one run); only the hashes are stored, and the
-- passwords are answered this once, for showing and printing. Hashing takes a while for each
-- examinee, so a run of many is made in batches of at most 100 examinees in the order of 考试人,
-- each batch a call and a transaction of its own, well within the bound on a transaction's age
-- whatever the size of the category: the batch hashes its passwords with no row locked, then
-- takes its examinees' rows at once and writes them all or, when an examinee's call holds one,
-- answers busy (55P03) and writes none. A run broken off keeps the batches it wrote: every
-- examinee has either its old password or the one answered for it. A notice
-- "zv_progress done/total" after each examinee tells the caller how far the run is.

-- Draws, hashes and writes the passwords of the category's next p_count examinees after p_after
-- (by 考试人; '' from the first), none equal to another of the batch or to one of p_taken (the
-- run's earlier passwords); answers the examinees written with their passwords, by 考试人. An
-- examinee that left the category meanwhile is not written and not answered. Not callable by pvn.
CREATE FUNCTION public.zv_exam_write_passwords(p_category citext, p_after citext, p_count integer, p_taken text[])
RETURNS TABLE (考试人 citext, 密码 text)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  keys integer[];
  passwords text[] := ARRAY[]::text[];
  hashes text[] := ARRAY[]::text[];
  pw text;
  done integer;
  total integer;
BEGIN
  SELECT array_agg(x.主键 ORDER BY x.考试人) INTO keys
  FROM (SELECT k.主键, k.考试人 FROM public.考生表 k WHERE k.考类 = p_category AND k.考试人 > p_after
        ORDER BY k.考试人 LIMIT p_count) x;
  SELECT count(*) INTO total FROM public.考生表 k WHERE k.考类 = p_category;
  SELECT count(*) INTO done FROM public.考生表 k WHERE k.考类 = p_category AND k.考试人 <= p_after;
  FOR i IN 1 .. coalesce(cardinality(keys), 0) LOOP
    LOOP
      -- 4 random bytes reduced to 900000 values; the bias of the reduction is below 1e-3.
      pw := (100000 + (('x' || encode(public.gen_random_bytes(4), 'hex'))::bit(32)::bigint & 4294967295) % 900000)::text;
      EXIT WHEN NOT (pw = ANY (passwords) OR pw = ANY (coalesce(p_taken, ARRAY[]::text[])));
    END LOOP;
    passwords := passwords || pw;
    hashes := hashes || public.zv_exam_hash(pw);
    RAISE NOTICE 'zv_progress %/%', least(done + i, total), total;
  END LOOP;
  IF coalesce(cardinality(keys), 0) = 0 THEN
    RETURN;
  END IF;
  -- The batch's rows at once, or busy (nothing written) while an examinee's own call holds one.
  PERFORM public.zv_exam_lock_examinees(ARRAY(SELECT k.主键 FROM public.考生表 k
                                              WHERE k.主键 = ANY (keys) AND k.考类 = p_category));
  RETURN QUERY
    WITH w AS (
      UPDATE public.考生表 x SET 密码 = p.hash FROM unnest(keys, hashes, passwords) AS p(k, hash, pw)
      WHERE x.主键 = p.k AND x.考类 = p_category
      RETURNING x.考试人 AS who, p.pw)
    SELECT w.who, w.pw FROM w ORDER BY w.who;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_write_passwords(citext, citext, integer, text[]) FROM PUBLIC;

-- One batch of a password run (at most 100 examinees): the passwords of the category's examinees
-- after p_after written (zv_exam_write_passwords) and audited; the caller goes on after the last
-- examinee answered until a batch answers none.
CREATE FUNCTION public.zv_exam_password_batch(p_token text, p_category text, p_after text, p_count integer,
                                              p_taken text[])
RETURNS TABLE (考试人 citext, 密码 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET client_min_messages = notice SET lock_timeout = '5s' AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category, coalesce(p_after, ''));
  IF p_count IS NULL OR p_count NOT BETWEEN 1 AND 100 OR cardinality(p_taken) > 900000 THEN
    RAISE EXCEPTION '每批考生数或已生成的密码数超出范围。' USING ERRCODE = '22023';
  END IF;
  u := public.zv_exam_admin(p_token);
  RETURN QUERY SELECT * FROM public.zv_exam_write_passwords(p_category::citext, coalesce(p_after, '')::citext, p_count,
                                                              p_taken);
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n > 0 THEN
    PERFORM public.zv_audit_write(u.用户号, '考生表', p_category, '密码', NULL, '(新密码)');
  END IF;
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_password_batch(text, text, text, integer, text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_password_batch(text, text, text, integer, text[]) TO pvn;

-- A whole password run in one call, for a category of at most one batch (100 examinees); a
-- larger one is refused (22023), as its hashing could outlast the bound on a transaction's age.
CREATE FUNCTION public.zv_exam_regenerate_passwords(p_token text, p_category text)
RETURNS TABLE (考试人 citext, 密码 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET client_min_messages = notice SET lock_timeout = '5s' AS $$
#variable_conflict use_column
DECLARE
  u public.用户表;
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  u := public.zv_exam_admin(p_token);
  IF (SELECT count(*) FROM public.考生表 k WHERE k.考类 = p_category::citext) > 100 THEN
    RAISE EXCEPTION '该考类的考生超过 100 个，请分批生成密码。' USING ERRCODE = '22023';
  END IF;
  RETURN QUERY SELECT * FROM public.zv_exam_write_passwords(p_category::citext, ''::citext, 100, NULL);
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n > 0 THEN
    PERFORM public.zv_audit_write(u.用户号, '考生表', p_category, '密码', NULL, '(新密码)');
  END IF;
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_regenerate_passwords(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_regenerate_passwords(text, text) TO pvn;

-- Scores an examinee into 考生表; answers the report, empty when there is no such examinee.
CREATE FUNCTION public.zv_exam_score_examinee(p_token text, p_examinee text, p_category text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  pk integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_examinee, p_category);
  PERFORM public.zv_exam_admin(p_token);
  SELECT k.主键 INTO pk FROM public.考生表 k WHERE k.考类 = p_category::citext AND k.考试人 = p_examinee::citext;
  IF NOT FOUND THEN
    RETURN '';
  END IF;
  -- The examinee's row is taken without waiting: busy while the examinee's own call holds it.
  PERFORM public.zv_exam_lock_examinees(ARRAY[pk]);
  RETURN public.zv_exam_score_row(pk);
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_score_examinee(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_score_examinee(text, text, text) TO pvn;

-- Ranks a category's examinees 1..n: higher 百分分 first, then fewer minutes used, then the
-- older row; no two share a rank. Answers the examinees ranked. The ranks go to zv_exam_rank,
-- which no examinee's call locks, and 考生表 is only read: the ranking neither waits on an
-- examinee's call held open nor holds up the other examinees' calls. Only another ranking of
-- the same category is waited for, within the lock timeout, and then answered busy.
CREATE FUNCTION public.zv_exam_rank_category(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  PERFORM public.zv_exam_admin(p_token);
  INSERT INTO public.zv_exam_rank AS r (考生主键, 考类排名)
  SELECT x.主键, row_number() OVER (ORDER BY coalesce(x.百分分, 0) DESC, coalesce(x.已用分钟, 0), x.主键)
  FROM public.考生表 x WHERE x.考类 = p_category::citext
  ON CONFLICT (考生主键) DO UPDATE SET 考类排名 = EXCLUDED.考类排名;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_rank_category(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_rank_category(text, text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- The administrators' grids: exam categories (考类表) and examinees (考生表).
--
-- A grid edit reaches the server as (row key, column name, typed text): the column must be one
-- of the table's own columns that the grid may change, and the text is converted by the
-- column's own type through jsonb_populate_record, never pasted into SQL.

-- A question set is shown on one sheet of at most 120 questions: a category may not ask for more.
CREATE FUNCTION public.zv_exam_category_count_check() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  -- A stored -1 (or Null) means "not set" and draws nothing.
  IF greatest(NEW.知识题数, 0) + greatest(NEW.判断题数, 0) + greatest(NEW.单选题数, 0) + greatest(NEW.多选题数, 0)
     + greatest(NEW.填空题数, 0) + greatest(NEW.解答题数, 0) > 120 THEN
    RAISE EXCEPTION '各题型的题数合计不能超过 120 道。' USING ERRCODE = '22023';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER 考类表_题数 BEFORE INSERT OR UPDATE ON public.考类表
  FOR EACH ROW EXECUTE FUNCTION public.zv_exam_category_count_check();

-- Refuses a caller that is not the top administrator; answers the caller.
CREATE FUNCTION public.zv_exam_top_admin(p_token text) RETURNS public.用户表
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
BEGIN
  IF NOT public.zv_is_top_admin(u) THEN
    RAISE EXCEPTION '用户身份不允许执行此远程操作。' USING ERRCODE = '42501';
  END IF;
  RETURN u;
END
$$;

-- The typed text of a grid cell as a JSON value: an empty text is Null, so that a number or
-- date column can be cleared.
CREATE FUNCTION public.zv_grid_value(p_value text) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT CASE WHEN p_value IS NULL OR p_value = '' THEN 'null'::jsonb ELSE to_jsonb(p_value) END
$$;

-- Refuses a grid text over 'text_max_chars', and a number column's text that is no finite number.
CREATE FUNCTION public.zv_check_grid_value(p_table regclass, p_column text, p_value text) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM public.zv_check_texts(p_column, p_value);
  IF btrim(coalesce(p_value, '')) <> '' AND EXISTS (
      SELECT 1 FROM pg_catalog.pg_attribute a
      WHERE a.attrelid = p_table AND a.attname = p_column AND a.atttypid IN ('real'::regtype, 'double precision'::regtype, 'numeric'::regtype)) THEN
    PERFORM public.zv_check_finite(p_column, p_value::double precision);
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Exam categories

-- Every category row, ordered by name.
CREATE FUNCTION public.zv_exam_category_rows(p_token text) RETURNS SETOF public.考类表
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
BEGIN
  PERFORM public.zv_exam_admin(p_token);
  RETURN QUERY SELECT * FROM public.考类表 c ORDER BY c.考类;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_rows(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_rows(text) TO pvn;

-- A new category with only its name and the day it was set.
CREATE FUNCTION public.zv_exam_category_add(p_token text, p_category text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  u := public.zv_exam_top_admin(p_token);
  IF coalesce(btrim(p_category), '') = '' THEN
    RAISE EXCEPTION '考类不能为空！' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM public.考类表 c WHERE c.考类 = p_category::citext) THEN
    RAISE EXCEPTION '该考类已经存在！' USING ERRCODE = '23505';
  END IF;
  INSERT INTO public.考类表 (考类, 设置日) VALUES (p_category, clock_timestamp()::timestamp(0));
  PERFORM public.zv_audit_write(u.用户号, '考类表', p_category, '考类', NULL, p_category);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_add(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_add(text, text) TO pvn;

-- One cell of a category: p_column names one of 考类表's columns, p_value is the typed text.
CREATE FUNCTION public.zv_exam_category_update(p_token text, p_category text, p_column text, p_value text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表;
  c public.考类表;
  old text;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  PERFORM public.zv_check_short('列名', p_column);
  PERFORM public.zv_check_texts(coalesce(p_column, '值'), p_value);
  u := public.zv_exam_top_admin(p_token);
  SELECT * INTO c FROM public.考类表 x WHERE x.考类 = p_category::citext FOR UPDATE NOWAIT;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  IF p_column IS NULL OR NOT to_jsonb(c) ? p_column THEN
    RAISE EXCEPTION '考类表中没有列 %。', p_column USING ERRCODE = '42703';
  END IF;
  IF p_column = '考类' AND coalesce(btrim(p_value), '') = '' THEN
    RAISE EXCEPTION '考类不能为空！' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_check_grid_value('public.考类表', p_column, p_value);
  old := to_jsonb(c) ->> p_column;
  c := jsonb_populate_record(c, jsonb_build_object(p_column, public.zv_grid_value(p_value)));
  UPDATE public.考类表 x SET 考类 = c.考类, 单位 = c.单位, 有效日 = c.有效日, 条件串 = c.条件串, 选择串 = c.选择串,
    排序串 = c.排序串, 设置日 = c.设置日, 现用否 = c.现用否, 说明 = c.说明, 总分钟数 = c.总分钟数,
    知识题分 = c.知识题分, 判断题分 = c.判断题分, 单选题分 = c.单选题分, 多选题分 = c.多选题分, 多选半分 = c.多选半分,
    填空题分 = c.填空题分, 解答题分 = c.解答题分, 总题数 = c.总题数, 知识题数 = c.知识题数, 判断题数 = c.判断题数,
    单选题数 = c.单选题数, 多选题数 = c.多选题数, 填空题数 = c.填空题数, 解答题数 = c.解答题数
  WHERE x.考类 = p_category::citext;
  PERFORM public.zv_audit_write(u.用户号, '考类表', p_category, p_column, old, to_jsonb(c) ->> p_column);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_update(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_update(text, text, text, text) TO pvn;

-- Deletes a category row; its examinees and their question sets stay. Answers the rows deleted.
CREATE FUNCTION public.zv_exam_category_delete(p_token text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表;
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  u := public.zv_exam_top_admin(p_token);
  DELETE FROM public.考类表 c WHERE c.考类 = p_category::citext;
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n > 0 THEN
    PERFORM public.zv_audit_write(u.用户号, '考类表', p_category, '考类', p_category, NULL);
  END IF;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_delete(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_delete(text, text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- Examinees

-- The examinee grid's columns of every examinee, 密码 always empty (stored passwords are hashes
-- and never leave the server), the rank as zv_exam_rank_of gives it (the ranking's own row, else
-- 考生表's) but as one join: a plain set function, which the planner inlines into the caller's
-- query, so no row costs a function call of its own.
CREATE FUNCTION public.zv_exam_examinee_grid()
RETURNS TABLE (主键 integer, 考类 citext, 考试人 citext, 密码 text, 姓名 text, 部门 text, 电话 text,
               设置日 timestamp(0), 考试日 timestamp(0), 有效日 timestamp(0), 考毕否 boolean, 百分分 real, 总题分 real,
               考试分钟 integer, 已用分钟 integer, 考类排名 integer, 总题数 integer, 总对数 integer)
LANGUAGE sql STABLE AS $$
  SELECT k.主键, k.考类, k.考试人, ''::text, k.姓名, k.部门, k.电话, k.设置日, k.考试日, k.有效日, k.考毕否,
         k.百分分, k.总题分, k.考试分钟, k.已用分钟, coalesce(r.考类排名, k.考类排名), k.总题数, k.总对数
  FROM public.考生表 k LEFT JOIN public.zv_exam_rank r ON r.考生主键 = k.主键
$$;

-- The examinee grid's rows: all examinees by category and id (p_category null), one category
-- by id, or one category by rank (p_by_rank: 考类排名, then fewer minutes used). The caller's
-- right is checked once, before any row is read. The order by category and id is the unique
-- index's: the rows are read through it, never sorted (a sort compares citext by lowering both
-- texts at every comparison, many times the reading itself); only the order by rank, which no
-- index gives, is sorted.
CREATE FUNCTION public.zv_exam_examinee_rows(p_token text, p_category text, p_by_rank boolean)
RETURNS TABLE (主键 integer, 考类 citext, 考试人 citext, 密码 text, 姓名 text, 部门 text, 电话 text,
               设置日 timestamp(0), 考试日 timestamp(0), 有效日 timestamp(0), 考毕否 boolean, 百分分 real, 总题分 real,
               考试分钟 integer, 已用分钟 integer, 考类排名 integer, 总题数 integer, 总对数 integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET enable_sort = off AS $$
BEGIN
  PERFORM public.zv_exam_check_ids(p_category);
  PERFORM public.zv_exam_admin(p_token);
  IF p_category IS NULL THEN
    RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g ORDER BY g.考类, g.考试人;
  ELSIF coalesce(p_by_rank, false) THEN
    RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE g.考类 = p_category::citext
      ORDER BY g.考类排名, g.已用分钟, g.考试人;
  ELSE
    RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE g.考类 = p_category::citext ORDER BY g.考试人;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_rows(text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_rows(text, text, boolean) TO pvn;

-- The grid's order of a view as a row of sortable values (key) and the same row of a given
-- examinee's values (after: $1 category, $2 id, $3 rank, $4 minutes used), with the view's own
-- condition ($5 category). A null rank or minutes sorts last, as in zv_exam_examinee_rows. Only
-- fixed texts: the values travel as parameters.
CREATE FUNCTION public.zv_exam_examinee_order(p_category text, p_by_rank boolean,
                                              OUT key text[], OUT after text[], OUT cond text)
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_category IS NULL THEN ARRAY['g.考类', 'g.考试人']
              WHEN coalesce(p_by_rank, false) THEN
                ARRAY['g.考类排名 IS NULL', 'coalesce(g.考类排名, 0)', 'g.已用分钟 IS NULL', 'coalesce(g.已用分钟, 0)',
                      'g.考试人']
              ELSE ARRAY['g.考试人'] END,
         CASE WHEN p_category IS NULL THEN ARRAY['$1::citext', '$2::citext']
              WHEN coalesce(p_by_rank, false) THEN
                ARRAY['$3::integer IS NULL', 'coalesce($3::integer, 0)', '$4::integer IS NULL', 'coalesce($4::integer, 0)',
                      '$2::citext']
              ELSE ARRAY['$2::citext'] END,
         CASE WHEN p_category IS NULL THEN 'true' ELSE 'g.考类 = $5::citext' END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_order(text, boolean) FROM PUBLIC;

-- One page of the examinee grid in the order of zv_exam_examinee_rows: up to p_limit rows that
-- follow the given row (p_backward: that precede it, the nearest first), after skipping p_skip
-- of them; without a row (p_after_examinee null) from the first (last) row. The given row is
-- the grid's values of its category, id, rank and minutes used, so a page goes on where the
-- page before ended even when that row changed or went meanwhile. The orders by category and
-- id are read through the unique index, a page at a time, each by a statement of its own whose
-- plan the connection keeps (a page is read in a fraction of the time it takes to plan it);
-- only the order by rank is sorted, within the category, keeping the page's rows alone.
CREATE FUNCTION public.zv_exam_examinee_page(p_token text, p_category text, p_by_rank boolean, p_backward boolean,
                                             p_after_category text, p_after_examinee text, p_after_rank integer,
                                             p_after_minutes integer, p_skip integer, p_limit integer)
RETURNS TABLE (主键 integer, 考类 citext, 考试人 citext, 密码 text, 姓名 text, 部门 text, 电话 text,
               设置日 timestamp(0), 考试日 timestamp(0), 有效日 timestamp(0), 考毕否 boolean, 百分分 real, 总题分 real,
               考试分钟 integer, 已用分钟 integer, 考类排名 integer, 总题数 integer, 总对数 integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  o record;
  back boolean := coalesce(p_backward, false);
  after_category citext := p_after_category;
  after_examinee citext := p_after_examinee;
  view_category citext := p_category;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category, p_after_category, p_after_examinee);
  PERFORM public.zv_exam_admin(p_token);
  IF p_skip IS NULL OR p_skip < 0 OR p_limit IS NULL OR p_limit < 1 OR p_limit > 1000 THEN
    RAISE EXCEPTION '分页参数无效。' USING ERRCODE = '22023';
  END IF;
  IF view_category IS NULL THEN
    IF after_examinee IS NULL AND NOT back THEN
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g
        ORDER BY g.考类, g.考试人 OFFSET p_skip LIMIT p_limit;
    ELSIF after_examinee IS NULL THEN
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g
        ORDER BY g.考类 DESC, g.考试人 DESC OFFSET p_skip LIMIT p_limit;
    ELSIF NOT back THEN
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE (g.考类, g.考试人) > (after_category, after_examinee)
        ORDER BY g.考类, g.考试人 OFFSET p_skip LIMIT p_limit;
    ELSE
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE (g.考类, g.考试人) < (after_category, after_examinee)
        ORDER BY g.考类 DESC, g.考试人 DESC OFFSET p_skip LIMIT p_limit;
    END IF;
    RETURN;
  END IF;
  IF NOT coalesce(p_by_rank, false) THEN
    IF after_examinee IS NULL AND NOT back THEN
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE g.考类 = view_category
        ORDER BY g.考试人 OFFSET p_skip LIMIT p_limit;
    ELSIF after_examinee IS NULL THEN
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE g.考类 = view_category
        ORDER BY g.考试人 DESC OFFSET p_skip LIMIT p_limit;
    ELSIF NOT back THEN
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE g.考类 = view_category AND g.考试人 > after_examinee
        ORDER BY g.考试人 OFFSET p_skip LIMIT p_limit;
    ELSE
      RETURN QUERY SELECT * FROM public.zv_exam_examinee_grid() g WHERE g.考类 = view_category AND g.考试人 < after_examinee
        ORDER BY g.考试人 DESC OFFSET p_skip LIMIT p_limit;
    END IF;
    RETURN;
  END IF;
  -- By rank: the order's texts are fixed; the values travel as parameters.
  o := public.zv_exam_examinee_order(p_category, p_by_rank);
  RETURN QUERY EXECUTE
    'SELECT * FROM public.zv_exam_examinee_grid() g WHERE ' || o.cond ||
    CASE WHEN p_after_examinee IS NULL THEN ''
         ELSE ' AND (' || array_to_string(o.key, ', ') || ')' || CASE WHEN back THEN ' < ' ELSE ' > ' END ||
              '(' || array_to_string(o.after, ', ') || ')' END ||
    ' ORDER BY ' || (SELECT string_agg(k || CASE WHEN back THEN ' DESC' ELSE '' END, ', ') FROM unnest(o.key) k) ||
    ' OFFSET $6 LIMIT $7'
    USING p_after_category, p_after_examinee, p_after_rank, p_after_minutes, p_category, p_skip, p_limit;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_page(text, text, boolean, boolean, text, text, integer, integer,
                                                    integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_page(text, text, boolean, boolean, text, text, integer, integer,
                                                       integer, integer) TO pvn;

-- How many rows the examinee grid's view holds (counted through the index of category and id),
-- or, given an examinee of the view (p_before_category, p_before_examinee), how many come before
-- that row in the view's order: where the grid finds it. Null when the view does not hold it.
CREATE FUNCTION public.zv_exam_examinee_count(p_token text, p_category text, p_by_rank boolean,
                                              p_before_category text, p_before_examinee text)
RETURNS bigint
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  o record := public.zv_exam_examinee_order(p_category, p_by_rank);
  r record;
  n bigint;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category, p_before_category, p_before_examinee);
  PERFORM public.zv_exam_admin(p_token);
  IF p_before_examinee IS NULL THEN
    IF p_category IS NULL THEN
      SELECT count(*) INTO n FROM public.考生表;
    ELSE
      SELECT count(*) INTO n FROM public.考生表 k WHERE k.考类 = p_category::citext;
    END IF;
    RETURN n;
  END IF;
  SELECT * INTO r FROM public.zv_exam_examinee_grid() g
  WHERE g.考类 = p_before_category::citext AND g.考试人 = p_before_examinee::citext
    AND (p_category IS NULL OR g.考类 = p_category::citext);
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  EXECUTE 'SELECT count(*) FROM public.zv_exam_examinee_grid() g WHERE ' || o.cond ||
          ' AND (' || array_to_string(o.key, ', ') || ') < (' || array_to_string(o.after, ', ') || ')'
    INTO n USING r.考类::text, r.考试人::text, r.考类排名, r.已用分钟, p_category;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_count(text, text, boolean, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_count(text, text, boolean, text, text) TO pvn;

-- A new examinee of a category with the defaults of a new row: no password given out yet,
-- offered at sign-in for twenty days (server clock). Answers 1 when added, 0 when the
-- category already holds that id.
CREATE FUNCTION public.zv_exam_examinee_add(p_token text, p_category text, p_examinee text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category, p_examinee);
  PERFORM public.zv_exam_admin(p_token);
  IF coalesce(btrim(p_category), '') = '' THEN
    RAISE EXCEPTION '考类不能为空！' USING ERRCODE = '22023';
  END IF;
  IF coalesce(btrim(p_examinee), '') = '' THEN
    RAISE EXCEPTION '考生不能为空！' USING ERRCODE = '22023';
  END IF;
  INSERT INTO public.考生表 (考类, 考试人, 密码, 姓名, 部门, 电话, 设置日, 考试日, 有效日, 考毕否, 百分分, 总题分, 登录次数,
                             已用分钟, 总对数, 考试分钟, 考类排名, 总题数)
  VALUES (p_category, p_examinee, NULL, '', '', '', clock_timestamp()::timestamp(0), '2000-01-01',
          (clock_timestamp() + interval '20 days')::timestamp(0), false, 0, 0, 0, 0, 0, 90, 990000, 70)
  ON CONFLICT (考类, 考试人) DO NOTHING;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN n;
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_add(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_add(text, text, text) TO pvn;

-- One cell of an examinee row (by 主键). The key, the password hash and the exam clock are
-- not the grid's to change.
CREATE FUNCTION public.zv_exam_examinee_update(p_token text, p_key integer, p_column text, p_value text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
DECLARE
  u public.用户表;
  k public.考生表;
  old text;
BEGIN
  PERFORM public.zv_check_short('列名', p_column);
  PERFORM public.zv_check_texts(coalesce(p_column, '值'), p_value);
  u := public.zv_exam_admin(p_token);
  -- The examinee's turn, as a hand-in takes it: no answer held open outlives the edit.
  IF NOT pg_try_advisory_xact_lock(public.zv_exam_turn_class(), p_key) THEN
    RAISE EXCEPTION '考生的另一项操作尚未结束，请稍后再试。' USING ERRCODE = '55P03';
  END IF;
  SELECT * INTO k FROM public.考生表 x WHERE x.主键 = p_key FOR UPDATE NOWAIT;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  IF p_column IS NULL OR NOT to_jsonb(k) ? p_column OR p_column IN ('主键', '密码', '计时起点', '交卷事务') THEN
    RAISE EXCEPTION '考生表的列 % 不能在此修改。', p_column USING ERRCODE = '42501';
  END IF;
  IF p_column IN ('考类', '考试人') AND coalesce(btrim(p_value), '') = '' THEN
    RAISE EXCEPTION '%不能为空！', p_column USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_check_grid_value('public.考生表', p_column, p_value);
  old := to_jsonb(k) ->> p_column;
  k := jsonb_populate_record(k, jsonb_build_object(p_column, public.zv_grid_value(p_value)));
  UPDATE public.考生表 x SET 考类 = k.考类, 考试人 = k.考试人, 姓名 = k.姓名, 部门 = k.部门, 电话 = k.电话,
    设置日 = k.设置日, 考试日 = k.考试日, 有效日 = k.有效日, 考毕否 = k.考毕否, 百分分 = k.百分分, 总题分 = k.总题分,
    登录次数 = k.登录次数, 考试分钟 = k.考试分钟, 已用分钟 = k.已用分钟, 考类排名 = k.考类排名,
    知识题数 = k.知识题数, 知识对数 = k.知识对数, 判断题数 = k.判断题数, 判断对数 = k.判断对数,
    单选题数 = k.单选题数, 单选对数 = k.单选对数, 多选题数 = k.多选题数, 多选对数 = k.多选对数,
    填空题数 = k.填空题数, 填空对数 = k.填空对数, 解答题数 = k.解答题数, 解答对数 = k.解答对数,
    总题数 = k.总题数, 总对数 = k.总对数
  WHERE x.主键 = p_key;
  IF p_column = '考类排名' THEN
    DELETE FROM public.zv_exam_rank r WHERE r.考生主键 = p_key;
  END IF;
  PERFORM public.zv_audit_write(u.用户号, '考生表', p_key::text, p_column, old, to_jsonb(k) ->> p_column);
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_update(text, integer, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_update(text, integer, text, text) TO pvn;

-- Deletes an examinee of a category with the question set, in this one transaction (the
-- exam sessions go with the row). Answers the questions deleted; refused when there is no
-- such examinee.
CREATE FUNCTION public.zv_exam_examinee_delete(p_token text, p_examinee text, p_category text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET lock_timeout = '5s' AS $$
DECLARE
  u public.用户表;
  n integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_examinee, p_category);
  u := public.zv_exam_admin(p_token);
  n := public.zv_exam_delete_rows(p_category::citext, ARRAY[p_examinee::citext]);
  DELETE FROM public.zv_exam_rank r USING public.考生表 k
  WHERE r.考生主键 = k.主键 AND k.考试人 = p_examinee::citext AND k.考类 = p_category::citext;
  DELETE FROM public.考生表 k WHERE k.考试人 = p_examinee::citext AND k.考类 = p_category::citext;
  IF NOT FOUND THEN
    RAISE EXCEPTION '远程数据库中，无对应记录！' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_audit_write(u.用户号, '考生表', p_category || '/' || p_examinee, '考试人', p_examinee, NULL);
  RETURN n;
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_examinee_delete(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_examinee_delete(text, text, text) TO pvn;

-- Deletes the question sets of a category and starts its examinees' rows afresh (dates
-- 2010-01-01, nothing counted, rank 990000, no exam session); passwords, identities and 总题数
-- stay. The sets of a category grow with it (3,000 examinees of 120 questions are 360,000 rows),
-- so a delete is made in batches of at most 500 examinees in the order of 考试人, each batch a
-- call and a transaction of its own, well within the bound on a transaction's age whatever the
-- size of the category: the batch takes its examinees' rows at once and deletes and resets them
-- all or, when an examinee's call holds one, answers busy (55P03) and changes none. A run broken
-- off keeps the batches it made: every examinee up to the last name answered has no set left,
-- every other keeps its set and its row. The names a batch takes are those of the category's examinees and those its
-- set rows carry (the set of an examinee renamed or moved since it was built goes too), after
-- p_after ('' from the first). Answers one row: the names done, the set rows deleted and the last
-- name done; the caller goes on after that name until a batch answers 0 names (and a Null name). A
-- notice "zv_progress done/total" after the batch tells how many of the category's examinees are done.
CREATE FUNCTION public.zv_exam_category_clear_batch(p_token text, p_category text, p_after text, p_count integer)
RETURNS TABLE (考生数 integer, 题数 integer, 末考生 citext)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT
SET client_min_messages = notice SET lock_timeout = '5s' AS $$
#variable_conflict use_column
DECLARE
  c citext := p_category::citext;
  a citext := coalesce(p_after, '')::citext;
  who citext[];
  keys integer[];
  deleted integer;
  done integer;
  total integer;
BEGIN
  PERFORM public.zv_exam_check_ids(p_category, coalesce(p_after, ''));
  IF p_count IS NULL OR p_count NOT BETWEEN 1 AND 500 THEN
    RAISE EXCEPTION '每批考生数超出范围。' USING ERRCODE = '22023';
  END IF;
  PERFORM public.zv_exam_admin(p_token);
  -- The next names: each side read by its index from p_after on, no further than the batch.
  SELECT array_agg(x.n ORDER BY x.n) INTO who
  FROM (SELECT u.n FROM ((SELECT k.考试人 AS n FROM public.考生表 k WHERE k.考类 = c AND k.考试人 > a
                          ORDER BY k.考试人 LIMIT p_count)
                         UNION
                         (SELECT DISTINCT t.考试人 FROM public.考题库 t WHERE t.考类 = c AND t.考试人 > a
                          ORDER BY t.考试人 LIMIT p_count)) u
        ORDER BY u.n LIMIT p_count) x;
  IF who IS NULL THEN
    RETURN QUERY SELECT 0, 0, NULL::citext;
    RETURN;
  END IF;
  -- The batch's rows at once, or busy (nothing changed) while an examinee's own call holds one.
  keys := ARRAY(SELECT k.主键 FROM public.考生表 k WHERE k.考类 = c AND k.考试人 = ANY (who));
  PERFORM public.zv_exam_lock_examinees(keys);
  deleted := public.zv_exam_delete_rows(c, who);
  DELETE FROM public.zv_exam_rank r WHERE r.考生主键 = ANY (keys);
  UPDATE public.考生表 k SET 设置日 = '2010-01-01', 考试日 = '2010-01-01', 有效日 = '2010-01-01', 考毕否 = false,
    百分分 = 0, 总题分 = 0, 登录次数 = 0, 考试分钟 = 0, 已用分钟 = 0, 考类排名 = 990000, 总对数 = 0,
    知识题数 = 0, 知识对数 = 0, 判断题数 = 0, 判断对数 = 0, 单选题数 = 0, 单选对数 = 0, 多选题数 = 0, 多选对数 = 0,
    填空题数 = 0, 填空对数 = 0, 解答题数 = 0, 解答对数 = 0, 计时起点 = NULL, 交卷事务 = NULL
  WHERE k.主键 = ANY (keys) AND k.考类 = c;
  DELETE FROM public.zv_exam_session s WHERE s.考生主键 = ANY (keys);
  SELECT count(*) FILTER (WHERE k.考试人 <= who[cardinality(who)]), count(*) INTO done, total
  FROM public.考生表 k WHERE k.考类 = c;
  RAISE NOTICE 'zv_progress %/%', done, total;
  RETURN QUERY SELECT cardinality(who), deleted, who[cardinality(who)];
EXCEPTION WHEN lock_not_available THEN
  PERFORM public.zv_exam_busy();
END
$$;
REVOKE ALL ON FUNCTION public.zv_exam_category_clear_batch(text, text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_exam_category_clear_batch(text, text, text, integer) TO pvn;
